/*
 * Builds the shared-memory record that carries one picture file to the filter. The file is read
 * during the Serialize call itself: a local lock holder loads it through GDI+ and exposes its
 * pixels in one of three formats, and Serialize writes a header and then the rows behind it. A
 * file that cannot be loaded or locked still yields a record, with width and height 0 and no rows.
 */
#include "Program/Channel/WebCameraRequest.h"

#include <gdiplus.h>

#include <memory>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/GdiplusStart.h"

namespace
{

const Gdiplus::PixelFormat kRgb24 = 0x21808;
const Gdiplus::PixelFormat kRgb32 = 0x22009;
const Gdiplus::PixelFormat kArgb32 = 0x26200A;
const Gdiplus::PixelFormat kAlphaFlag = 0x40000;

Gdiplus::PixelFormat LockFormatFor(Gdiplus::PixelFormat format)
{
    // GDI+ converts while locking, so other formats need no code of their own: an 8-bit palette
    // picture has no alpha flag and is read as kRgb32, a 64-bit ARGB one has it and is read as
    // kArgb32.
    if (format == kRgb24 || format == kRgb32 || format == kArgb32)
        return format;
    return (format & kAlphaFlag) != 0 ? kArgb32 : kRgb32;
}

// The bitmap and its locked bits, released whatever happens.
class CLockedImage
{
public:
    explicit CLockedImage(LPCWSTR path) : m_bLocked(FALSE)
    {
        memset(&m_data, 0, sizeof(m_data));
        StartGdiplus();
        m_pBitmap.reset(new Gdiplus::Bitmap(path));
        if (m_pBitmap->GetLastStatus() != Gdiplus::Ok)
        {
            m_pBitmap.reset();
            return;
        }
        Gdiplus::Rect rect(0, 0, (INT)m_pBitmap->GetWidth(), (INT)m_pBitmap->GetHeight());
        m_bLocked = m_pBitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, LockFormatFor(m_pBitmap->GetPixelFormat()),
                                        &m_data) == Gdiplus::Ok;
    }
    ~CLockedImage()
    {
        // Runs before the members are destroyed, so the bitmap still exists here; pointers taken
        // from Data() end with this object.
        if (m_bLocked)
            m_pBitmap->UnlockBits(&m_data);
    }
    const Gdiplus::BitmapData* Data() const { return m_bLocked ? &m_data : NULL; }

private:
    std::unique_ptr<Gdiplus::Bitmap> m_pBitmap;
    Gdiplus::BitmapData m_data;
    BOOL m_bLocked;
};

}  // namespace

void CSendFileSharingBufRequest::Serialize(BYTE* pView, DWORD cbView) const
{
    CLockedImage image(m_strPath);
    const Gdiplus::BitmapData* data = image.Data();
    WcsPayloadSharingImage header;
    memset(&header, 0, sizeof(header));
    header.topDown = 1;
    uint32_t rowBytes = 0;
    if (data != NULL)
    {
        header.width = (int32_t)data->Width;
        header.height = (int32_t)data->Height;
        header.pixelFormat = data->PixelFormat;
        rowBytes = WcsSharingImageRowBytes(header.width, header.pixelFormat);
        // A picture whose rows do not fit the channel goes as an empty one, which the filter refuses.
        DWORD room = cbView > sizeof(WcsRecordHead) + sizeof(header) ? cbView - sizeof(WcsRecordHead) - sizeof(header) : 0;
        // The stride must equal the computed row length exactly, and a negative one (rows stored
        // bottom up) is refused because the header promises topDown.
        if (rowBytes == 0 || data->Stride < 0 || (UINT)data->Stride != rowBytes ||
            WcsSharingImageBlockBytes(header, room) == 0)
        {
            header.width = header.height = 0;
            rowBytes = 0;
        }
    }
    if (WriteRecord(pView, cbView, WCS_CMD_SET_FILE_SHARING_IMAGE, &header, sizeof(header)) && rowBytes != 0)
    {
        // Rows start right after the record head and the image header, the same two sizes that
        // were taken off room.
        BYTE* out = pView + sizeof(WcsRecordHead) + sizeof(header);
        const BYTE* in = static_cast<const BYTE*>(data->Scan0);
        for (int32_t y = 0; y < header.height; ++y)
            memcpy(out + (size_t)y * rowBytes, in + (size_t)y * data->Stride, rowBytes);
    }
    DUMP_MSG(L"CSendFileSharingBufRequest()\n");
}
