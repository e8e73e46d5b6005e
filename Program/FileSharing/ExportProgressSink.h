// Told of each slide an export writes, and of an export that stops early.
#pragma once

class IExportProgressSink
{
public:
    virtual ~IExportProgressSink() {}
    // 1 after each exported slide, 0 when the export stops before its end.
    virtual void OnProgress(int done) = 0;
};
