// Bilinear RGB32 scaler driven by cached step tables, one per axis.
#pragma once
#include <windows.h>

// One destination column (or row): the weight, 0 to 127 of 128, that goes to the next
// source pixel, the step of the source position since the previous entry, and that
// position itself.
struct ScaleStep
{
    int nFraction;
    int nStep;
    int nPosition;
    int nReserved;
};

class CBilinearScaler
{
public:
    CBilinearScaler();
    ~CBilinearScaler();

    CBilinearScaler(const CBilinearScaler&) = delete;
    CBilinearScaler& operator=(const CBilinearScaler&) = delete;

    // Empty tables and work block (anything held is released first).
    void Init();
    // Frees both tables, the row cache and the work block.
    void Release();

    // Builds the table for a source and destination length; nothing is done when it was
    // built for the same pair. Destination pixel 0 sits on source pixel 0 and the scale is
    // s / n from there; the last entry is 127/128 of the last source pixel and 1/128 of the
    // one before. A single source pixel is repeated.
    void PrepareColumnTable(int srcWidth, int dstWidth);
    void PrepareRowTable(int srcHeight, int dstHeight);

    // RGB32 to RGB32, all four bytes interpolated. (srcX, srcY) and (dstX, dstY) are the
    // top-left pixels of the two areas inside their blocks; strides are signed. Returns 0;
    // does nothing for an empty area or when the tables cannot be allocated.
    int Scale(const BYTE* src, int srcX, int srcY, int srcWidth, int srcHeight, int srcStride,
        BYTE* dst, int dstX, int dstY, int dstWidth, int dstHeight, int dstStride);

    // Work block an owner may attach (RGB32, stride width x 4, 32-byte aligned); the scaler
    // never reads it. Released with the tables.
    HRESULT CreateWorkBlock(int width, int height);
    BYTE* GetWorkBits() const { return m_work.pBits; }
    int GetWorkWidth() const { return m_work.nWidth; }
    int GetWorkHeight() const { return m_work.nHeight; }
    int GetWorkStride() const { return m_work.nStride; }

    // The tables as last built (NULL before).
    const ScaleStep* GetColumnSteps() const { return m_columns.pEntries; }
    const ScaleStep* GetRowSteps() const { return m_rows.pEntries; }

private:
    struct StepTable
    {
        ScaleStep* pEntries;   // 32-byte aligned
        void* pBlock;
        int nCapacity;         // entries
        int nSrcLength;
        int nDstLength;
        WORD* pWeights;        // per entry 8 words: 128 - f four times, f four times
    };
    struct WorkBlock
    {
        void* pBlock;
        BYTE* pBits;
        int nWidth;
        int nHeight;
        int nStride;
    };

    static bool __PrepareTable(StepTable& table, int srcLength, int dstLength);
    static void __FreeTable(StepTable& table);
    bool __ReserveRowCache(int dstWidth);

    StepTable m_columns;
    StepTable m_rows;
    WorkBlock m_work;
    void* m_pRowCache;        // two horizontally scaled rows for the SSE2 pass
    int m_nRowCacheBytes;     // bytes of one cached row
};
