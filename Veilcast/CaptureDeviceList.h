// The filter's list of capture devices. Indices follow the order in which entries were added.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "Veilcast/Shared/ChannelProtocol.h"

class CCaptureDeviceList
{
public:
    CCaptureDeviceList() : m_pHead(NULL), m_nCount(0) {}
    ~CCaptureDeviceList() { Clear(); }

    CCaptureDeviceList(const CCaptureDeviceList&) = delete;
    CCaptureDeviceList& operator=(const CCaptureDeviceList&) = delete;

    // Takes ownership of record; it gets the next index.
    BOOL Push(CaptureDeviceRecord* record);
    // The entry at index, NULL when out of range.
    CaptureDeviceRecord* At(int index) const;
    void Clear();
    int Count() const { return m_nCount; }

private:
    struct Node
    {
        CaptureDeviceRecord* record;
        Node* next;
    };
    Node* m_pHead;   // the entry added last
    int m_nCount;
};
