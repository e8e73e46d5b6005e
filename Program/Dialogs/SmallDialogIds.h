// Templates, controls and messages of the small plain dialogs.
#pragma once

#define IDD_AVATAR_WARNING 1363
#define IDD_MAIL_WARNING 1370
#define IDD_IMPORT_PROGRESS 1350
#define IDD_BROWSE_EFFECT 620

#define IDC_IMPORT_CANCEL 1352
#define IDC_IMPORT_PROGRESS 1353
#define IDC_IMPORT_PERCENT 1354
#define IDC_MAIL_WARNING_REMIND 1371
#define IDC_BROWSE_EFFECT_LINK 621
#define IDC_BROWSE_EFFECT_TEXT 622

// Posted to the import's owner when the user cancels the import.
#ifndef WM_SHARE_IMPORT_CANCEL
#define WM_SHARE_IMPORT_CANCEL 0xC4D
#endif
