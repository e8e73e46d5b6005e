/*
 * Drives the conversion of an AVI file to WMV. OnInitDialog reads the source through the shared
 * media player and fills the output profile; OnStart hands that profile to the engine.
 * UpdateProgress, OnConvertDone and OnConvertDiskLow are the entry points for progress, end and
 * low disk space. The list m_outputs doubles as the started flag: empty before OnStart, and
 * cleared when a conversion fails to start or is stopped. Together with m_bFinished it decides
 * whether closing is immediate, asks first or reports a result.
 */
#include "Program/Dialogs/ConverterDlg.h"

#include <math.h>
#include <shlwapi.h>
#include <stdlib.h>
#include <vfw.h>
#include <wchar.h>

#include "Outside/MediaHelper/IMediaPlayback.h"
#include "Outside/Quillon/Quillon.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/MediaSingletons.h"
#include "Program/Definition/SkinTextColors.h"
#include "Tapewell/ITapewell.h"

namespace {

CString ResText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

CString Formatted(UINT id, LPCWSTR arg)
{
    CString s;
    s.Format(ResText(id), arg);
    return s;
}

TEXT_COLOR ButtonColors()
{
    // The order follows the skin colour table, with the grey at positions 3 and 7.
    TEXT_COLOR c = {{*GetBtnTextColor0(), *GetBtnTextColor1(), *GetBtnTextColor2(), CSkinTextColors::kGray,
                     *GetBtnTextColor4(), *GetBtnTextColor5(), *GetBtnTextColor6(), CSkinTextColors::kGray}};
    return c;
}

bool FileExists(LPCWSTR path)
{
    DWORD a = ::GetFileAttributesW(path);
    // A directory of that name does not count as a file.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

ConvertEstimate EstimateConversion(int width, int height, float fps, LONGLONG bytes, LONGLONG duration)
{
    ConvertEstimate e;
    // Whole hundredths of a megabyte of 1048576 bytes, cut and not rounded: 5000000 bytes give
    // 476, shown as 4.76.
    e.strSourceSize.Format(L"%.2f", (double)(bytes * 100 / 1048576) * 0.01);
    // The rate grows with the pixels per second: 640 x 480 at 30 frames gives about 694000, and
    // 320 x 240 at 30 a quarter of that, about 173500.
    e.fVideoBitrate = (float)((float)((unsigned)width * (unsigned)height) * fps * 1.0850694565078811e-07 * 694000);
    // The duration is in units of 100 ns; a part of a second is dropped.
    const LONGLONG seconds = duration / 10000000;
    // 8388608 is 8 x 1048576, which turns bits into megabytes. A total rate of 1000000 over 60
    // seconds gives 715 hundredths, shown as 7.15.
    const double hundredths = trunc(((double)e.fVideoBitrate + CConverterDlg::kAudioBitrate) * (double)seconds * 100 /
                                    8388608);
    e.strOutputSize.Format(L"%.2f", hundredths * 0.01);
    return e;
}

CString FormatRemainingTime(LONGLONG elapsed, int percent)
{
    LONGLONG remaining = 0;
    // Assumes a steady pace: 30 seconds spent at 25 percent give a ratio of 3, so 90 seconds
    // remain, shown as 01:30. At 0 percent the division is skipped and the result is 00:00; above
    // 100 the negative ratio gives zero too.
    if (percent != 0)
    {
        float ratio = (float)(100 - percent) / (float)percent;
        remaining = ratio >= 0 ? (LONGLONG)((float)elapsed * ratio) : 0;
    }
    const int hours = (int)((remaining / 3600) % 24), minutes = (int)((remaining / 60) % 60),
              seconds = (int)(remaining % 60);
    CString s;
    if (hours > 0)
        s.Format(L"%02d:%02d:%02d", hours, minutes, seconds);
    else
        s.Format(L"%02d:%02d", minutes, seconds);
    return s;
}

int ConvertSourceType(LPCWSTR path)
{
    // This stays the answer when the file cannot be opened or its stream header cannot be read.
    int type = RP_VIDEO_AVI;
    // Must be paired with AVIFileExit, so failures below fall through to the end instead of
    // returning.
    AVIFileInit();
    PAVISTREAM stream = NULL;
    if (AVIStreamOpenFromFileW(&stream, path, streamtypeVIDEO, 0, OF_READ | OF_SHARE_DENY_NONE, NULL) == 0)
    {
        AVISTREAMINFOW info = {};
        if (AVIStreamInfoW(stream, &info, sizeof(info)) == 0)
        {
            DWORD handler = info.fccHandler;
            BITMAPINFOHEADER format = {};
            LONG size = sizeof(format);
            // The compression code of the format goes before the handler in the stream header; a
            // zero code leaves the handler in charge.
            if (AVIStreamReadFormat(stream, 0, &format, &size) == 0)
                handler = format.biCompression ? format.biCompression : handler;
            if (handler == mmioFOURCC('M', 'J', 'P', 'G') || handler == mmioFOURCC('m', 'j', 'p', 'g'))
                type = 11;
        }
        AVIStreamRelease(stream);
    }
    AVIFileExit();
    return type;
}

CConverterDlg::CConverterDlg(LPCWSTR source, IConverterFrame* frame, CFxRecWrapper* wrapper, CTessary* parentLayout,
                             CWnd* parent, int)
    : CSkinDialog(parent, kTemplateId, parentLayout, L"skin_ConverterDlg.xml"), m_pWrapper(wrapper),
      m_pFrame(frame), m_pStart(NULL), m_pCancel(NULL), m_pProgress(NULL), m_pDeleteSource(NULL),
      m_pCloseWhenDone(NULL), m_strSource(source ? source : L""), m_tStart(0), m_bFinished(FALSE),
      m_bCancelled(FALSE), m_bDiskLow(FALSE), m_bHasAudio(FALSE)
{
    ZeroMemory(&m_profile, sizeof(m_profile));
}

CConverterDlg::~CConverterDlg()
{
    // Undoes the EnablePreview(0) of OnStart however the dialog ended. It also runs when no
    // conversion was started.
    if (m_pFrame)
        m_pFrame->EnablePreview(1);
}

BEGIN_MESSAGE_MAP(CConverterDlg, CSkinDialog)
    ON_WM_NCHITTEST()
    ON_COMMAND(1481, OnStart)
    ON_COMMAND(1482, OnCancelOrClose)
    ON_COMMAND(1484, OnDeleteOriginalClicked)
    ON_COMMAND(1485, OnCloseWhenDoneClicked)
END_MESSAGE_MAP()

BOOL CConverterDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    CenterOnParent(m_pParentWnd);
    for (UINT id : {1470u, 1471u, 1472u, 1473u, 1474u, 1475u, 1476u, 1487u})
        if (CQStatic* s = (CQStatic*)GetDlgItem(id))
            s->SetTextColor(*GetStaticTextColor());
    if (CWnd* title = GetDlgItem(1487))
        title->SetWindowTextW(ResText(160));
    // OnStart shows the remaining time, and OnConvertDone swaps it for the other line.
    for (UINT id : {1473u, 1474u})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);

    m_pDeleteSource = (CQButton*)GetDlgItem(kDeleteSourceId);
    m_pCloseWhenDone = (CQButton*)GetDlgItem(kCloseWhenDoneId);
    const struct
    {
        CQButton* box;
        LPCWSTR flag;
    } boxes[] = {{m_pDeleteSource, L"IsDelOriginalFile"}, {m_pCloseWhenDone, L"IsCloseConverterDialog"}};
    for (const auto& b : boxes)
        if (b.box)
        {
            BOOL on = FALSE;
            GetPrefFlag(&on, b.flag, FALSE);
            b.box->EnableWindow(TRUE);
            b.box->SetCheck(on ? 1 : 0);
        }

    m_pProgress = (CQSelectSlider*)GetDlgItem(kProgressId);
    if (m_pProgress)
    {
        // The slider serves as a progress bar: user input and the thumbs are switched off, and its
        // single selection grows from 0 as the work advances.
        m_pProgress->SetRange(0, 100, FALSE);
        m_pProgress->CWnd::EnableWindow(FALSE);
        m_pProgress->EnableIndexThumb(FALSE);
        m_pProgress->EnableMagnifyThumb(FALSE);
        m_pProgress->EnableMarkInOutThumb(FALSE);
        m_pProgress->DrawMarkInOutLine(FALSE);
        m_pProgress->EnableMove(FALSE);
        m_pProgress->SetSelNum(1);
        m_pProgress->SetSelPos(0, 0, 0);
    }
    m_pStart = (CQButton*)GetDlgItem(kStartId);
    m_pCancel = (CQButton*)GetDlgItem(kCancelId);
    if (m_pStart)
    {
        m_pStart->SetWindowTextW(ResText(604));
        m_pStart->SetTextColor(ButtonColors());
    }
    if (m_pCancel)
    {
        m_pCancel->SetWindowTextW(ResText(151));
        m_pCancel->SetTextColor(ButtonColors());
    }
    // Comes last, as it fills the controls and ends the dialog itself when the source cannot be
    // used.
    BuildOutputName();
    return TRUE;
}

BOOL CConverterDlg::BuildOutputName()
{
    IMediaPlayback* player = (IMediaPlayback*)GetMediaPlayerSingleton();
    int width = 0, height = 0, type = 0;
    float fps = 0;
    LONGLONG bytes = 0, duration = 0;
    if (player && SUCCEEDED(player->Open(m_strSource, 0, 0, 0, 0, 0)))
    {
        player->GetVideoWidth(&width);
        player->GetVideoHeight(&height);
        player->GetFrameRate(&fps);
        player->GetFileSize(&bytes);
        player->GetDuration(&duration);
        player->GetMediaType(&type);
        m_bHasAudio = player->HasAudio();
    }
    // The player is shared by the whole process, so it is closed even when Open failed. Its
    // pointer is borrowed and not released here.
    if (player)
        player->Close();
    if (!player || type != MEDIA_TYPE_AVI)
    {
        __Ask(kMessageFail, MB_OK);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    ConvertEstimate estimate = EstimateConversion(width, height, fps, bytes, duration);
    m_strSourceSize = estimate.strSourceSize;
    m_strOutputSize = estimate.strOutputSize;

    m_profile.VideoType = RP_VIDEO_WMV;
    m_profile.AudioType = RP_AUDIO_WMA;
    m_profile.nOutputWidth = width;
    m_profile.nOutputHeight = height;
    m_profile.dwVBitrate = (DWORD)estimate.fVideoBitrate;
    // The cast drops the fraction: 29.97 frames go in as 29.
    m_profile.dwVFrameRate = (DWORD)fps;
    m_profile.dwVQualityLevel = 0;
    m_profile.dwABitrate = kAudioBitrate;
    m_profile.dwASampleRate = 44100;
    m_profile.dwAChannels = 2;
    m_profile.szCustomProfilePath[0] = L'\0';

    // Only the extension changes: a folder named "x.avi" keeps its name.
    wchar_t drive[_MAX_DRIVE], dir[_MAX_DIR], base[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(m_strSource, drive, dir, base, ext);
    CString folder = CString(drive) + dir;
    CString name;
    MakeUniqueFileName(name, folder, L".wmv", L"Capture", -1, -1);
    CString output = folder + name;
    // Cuts the path at MAX_PATH - 1 characters and terminates it. Later steps take the path from
    // the profile, so they name the same file as the engine.
    lstrcpynW(m_profile.wszOutputFileName, output, MAX_PATH);

    m_strTime = L"00:00";
    __FormatTexts();
    return TRUE;
}

void CConverterDlg::__FormatTexts()
{
    wchar_t base[_MAX_FNAME];
    _wsplitpath(m_strSource, NULL, NULL, base, NULL);
    // Each control's id is also the id of its format string.
    const struct
    {
        UINT id;
        CString arg;
    } texts[] = {{1470, CString(base) + L".avi"}, {1471, m_strSourceSize}, {1472, m_strOutputSize}, {1473, m_strTime}};
    for (const auto& t : texts)
        if (CWnd* w = GetDlgItem(t.id))
            w->SetWindowTextW(Formatted(t.id, t.arg));
}

LRESULT CConverterDlg::OnNcHitTest(CPoint)
{
    // The whole window acts as a title bar, so the dialog can be dragged by its background.
    return HTCAPTION;
}

void CConverterDlg::OnStart()
{
    if (m_pFrame)
        m_pFrame->EnablePreview(0);
    for (CQButton* b : {m_pStart, m_pDeleteSource, m_pCloseWhenDone})
        if (b)
            b->EnableWindow(FALSE);
    if (CWnd* t = GetDlgItem(1473))
        t->ShowWindow(SW_SHOW);
    // From here on Cancel, Enter and Escape treat the conversion as started.
    m_outputs.push_back(m_profile.wszOutputFileName);
    m_tStart = _time64(NULL);
    m_bFinished = FALSE;
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    // A missing wrapper or engine counts as E_FAIL and shares the failure path below.
    HRESULT hr = engine ? engine->StartConvert(ConvertSourceType(m_strSource), RP_AUDIO_AVI_PCM,
                                               m_bHasAudio ? 0 : TPWD_RECFLAG_NO_AUDIO, m_strSource, &m_profile)
                        : E_FAIL;
    if (FAILED(hr))
    {
        m_outputs.clear();
        __DeleteDestination();
        __Ask(kMessageFail, MB_OK);
        EndDialog(IDCANCEL);
    }
}

void CConverterDlg::__SetProgress(int shown, int thumb)
{
    if (!m_pProgress)
        return;
    CString text;
    text.Format(L"%d%%", shown);
    m_pProgress->SetWindowTextW(text);
    m_pProgress->SetIndexThumbPos(thumb, TRUE);
    m_pProgress->SetSelPos(0, 0, thumb);
    m_pProgress->Invalidate(FALSE);
}

void CConverterDlg::UpdateProgress(int percent)
{
    DUMP_MSG(L"[App]UpdateProgress nProgress %d\n", percent);
    m_strTime = FormatRemainingTime(_time64(NULL) - m_tStart, percent);
    DUMP_MSG(L"[App]m_strRemindingTime %s\n", (LPCWSTR)m_strTime);
    if (CWnd* t = GetDlgItem(1473))
        t->SetWindowTextW(Formatted(1473, m_strTime));
    // The text keeps the number as given while the thumb stops at the end of the range: 104 shows
    // 104% with the thumb at 100.
    __SetProgress(percent, percent > 100 ? 100 : percent);
}

void CConverterDlg::OnConvertDone()
{
    __SetProgress(100, 100);
    if (CWnd* t = GetDlgItem(1473))
        t->ShowWindow(SW_HIDE);
    if (CWnd* t = GetDlgItem(1474))
        t->ShowWindow(SW_SHOW);
    if (m_pStart)
        m_pStart->ShowWindow(SW_HIDE);
    if (m_pCancel)
        m_pCancel->SetWindowTextW(ResText(1477));
    // Must be set before OnCancelOrClose is called below, which would otherwise ask whether to
    // stop.
    m_bFinished = TRUE;
    if (m_bCancelled || m_bDiskLow)
    {
        // The base call is needed: this class's own OnCancel would see m_bFinished and end the
        // dialog with IDOK.
        CDialog::OnCancel();
        return;
    }
    if (m_pCloseWhenDone && m_pCloseWhenDone->GetCheck())
        OnCancelOrClose();
}

void CConverterDlg::__DeleteDestination()
{
    if (FileExists(m_profile.wszOutputFileName))
        ::DeleteFileW(m_profile.wszOutputFileName);
}

void CConverterDlg::OnCancelOrClose()
{
    if (!m_bFinished)
    {
        if (m_outputs.empty())
        {
            // Nothing started yet: the cancel button just closes.
            CDialog::OnCancel();
            return;
        }
        if (__Ask(kMessageConfirmStop, MB_OKCANCEL) != IDOK)
            return;
        // Set before StopConvert, so that OnConvertDone closes the dialog as cancelled if it runs
        // during that call. The test of m_bFinished below then avoids closing a second time.
        m_bCancelled = TRUE;
        m_outputs.clear();
        IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
        if (engine)
            engine->StopConvert();
        // Comes after the stop, because the engine may hold the file open until then.
        __DeleteDestination();
        if (!m_bFinished)
            CDialog::OnCancel(); // no end notice reached this dialog
        return;
    }
    // Reached only after the end of a conversion. The frame gets the list before the dialog
    // closes; an empty list means there is no result to report.
    if (!m_outputs.empty() && m_pFrame)
        m_pFrame->OnConvertFinished(m_outputs);
    EndDialog(IDOK);
}

void CConverterDlg::OnConvertDiskLow()
{
    __Ask(kMessageDiskLow, MB_OK);
    // Raised before StopConvert, as OnConvertDone reads it to close the dialog as cancelled; this
    // method does not close it.
    m_bDiskLow = TRUE;
    // Emptied so that the path of the deleted file is not passed to OnConvertFinished.
    m_outputs.clear();
    IReelcore* engine = m_pWrapper ? m_pWrapper->GetEngine() : NULL;
    if (engine)
        engine->StopConvert();
    __DeleteDestination();
}

void CConverterDlg::OnOK()
{
    // Enter and Escape go the cancel button's way once a conversion started.
    if (!m_outputs.empty() || m_bFinished)
        OnCancelOrClose();
    else
        CDialog::OnOK();
}

void CConverterDlg::OnCancel()
{
    // Closing directly would leave the engine running, so a started conversion goes through the
    // question first.
    if (!m_outputs.empty() || m_bFinished)
        OnCancelOrClose();
    else
        CDialog::OnCancel();
}

void CConverterDlg::OnDeleteOriginalClicked()
{
    // Stored at each click, so the choice holds even if the dialog is cancelled; OnInitDialog
    // reads it back.
    if (m_pDeleteSource)
        SetPrefFlag(m_pDeleteSource->GetCheck() ? TRUE : FALSE, L"IsDelOriginalFile");
}

void CConverterDlg::OnCloseWhenDoneClicked()
{
    if (m_pCloseWhenDone)
        SetPrefFlag(m_pCloseWhenDone->GetCheck() ? TRUE : FALSE, L"IsCloseConverterDialog");
}

int CConverterDlg::__Ask(UINT textId, UINT flags)
{
    // The dialog owns the box and stays disabled until it is answered.
    return ::MessageBoxW(m_hWnd, ResText(textId), GetAppTitle(), flags);
}
