// A drawing target that records every call the dialog makes, in order.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Program/FreeHand/FreeHandTarget.h"

// Stands in for a drawing target and turns the calls it receives into entries of a log that the
// test owns. An entry carries the operation name and whichever values the call had; the other
// fields keep their zero or empty defaults. Tests read the log directly for order across
// operations, or through CallsOf for one operation.
struct TargetCall
{
    std::string op;
    float a = 0, b = 0;
    COLORREF colour = 0;
    std::wstring path;
};

// The log pointer must not be null, since each recorded call writes through it unchecked.
class CRecordingTarget : public IFreeHandTarget
{
public:
    // log: outlives the target (the dialog deletes targets).
    explicit CRecordingTarget(std::vector<TargetCall>* log, int* deleted = nullptr) : m_pLog(log), m_pDeleted(deleted) {}
    // Counts deletions, so a test can tell that the target was deleted, and how often.
    ~CRecordingTarget() override
    {
        if (m_pDeleted)
            ++*m_pDeleted;
    }
    // Tool numbers and switches are stored as floats in a: tool 2 reads back as 2.0f.
    void SetTool(int tool) override { Add("SetTool", (float)tool); }
    HRESULT OnDown(float x, float y) override { return Add("OnDown", x, y); }
    HRESULT OnMove(float x, float y) override { return Add("OnMove", x, y); }
    HRESULT OnUp(float x, float y) override { return Add("OnUp", x, y); }
    void Enable(BOOL on) override { Add("Enable", (float)on); }
    void SetDrawing(BOOL on) override { Add("SetDrawing", (float)on); }
    void SetPenColor(const COLORREF* c) override
    {
        TargetCall call;
        call.op = "SetPenColor";
        // Null is logged as 0xFFFFFFFF, which no RGB value equals because its top byte is zero.
        call.colour = c ? *c : 0xFFFFFFFF;
        m_pLog->push_back(call);
    }
    void SetPenWidth(float w) override { Add("SetPenWidth", w); }
    void SetEraserWidth(float w) override { Add("SetEraserWidth", w); }
    void SetStampSize(float s) override { Add("SetStampSize", s); }
    void SetStampImage(LPCWSTR path) override
    {
        TargetCall call;
        call.op = "SetStampImage";
        // Null and empty paths look the same in the log.
        call.path = path ? path : L"";
        m_pLog->push_back(call);
    }

private:
    HRESULT Add(const char* op, float a = 0, float b = 0)
    {
        TargetCall call;
        call.op = op;
        call.a = a;
        call.b = b;
        m_pLog->push_back(call);
        // Strokes report success whatever the tool or drawing state.
        return S_OK;
    }
    std::vector<TargetCall>* m_pLog;
    int* m_pDeleted;
};

// The calls named op, in order.
inline std::vector<TargetCall> CallsOf(const std::vector<TargetCall>& log, const std::string& op)
{
    // Entries are copied, so the result stays valid when the log grows.
    std::vector<TargetCall> out;
    for (const TargetCall& c : log)
        if (c.op == op)
            out.push_back(c);
    return out;
}
