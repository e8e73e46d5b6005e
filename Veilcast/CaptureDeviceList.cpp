/*
 * Keeps owned records in a singly linked list, newest at the head, so adding needs no walk and
 * lookup counts back from the end.
 */
#include "Veilcast/CaptureDeviceList.h"

#include <new>

BOOL CCaptureDeviceList::Push(CaptureDeviceRecord* record)
{
    Node* node = new (std::nothrow) Node;
    if (node == NULL) {
        // Ownership passed with the call, even on failure.
        delete record;
        return FALSE;
    }
    node->record = record;
    node->next = m_pHead;
    m_pHead = node;
    ++m_nCount;
    return TRUE;
}

CaptureDeviceRecord* CCaptureDeviceList::At(int index) const
{
    if (index < 0 || index >= m_nCount)
        return NULL;
    Node* node = m_pHead;
    // With 3 entries, index 0 takes 2 steps.
    for (int i = m_nCount - 1 - index; i > 0 && node != NULL; --i)
        node = node->next;
    return node != NULL ? node->record : NULL;
}

void CCaptureDeviceList::Clear()
{
    while (m_pHead != NULL) {
        Node* next = m_pHead->next;
        delete m_pHead->record;
        delete m_pHead;
        m_pHead = next;
    }
    m_nCount = 0;
}
