// Resource ids of the virtual camera's property page (shared by the page and its dialog resource).
#pragma once

#define IDD_WEBCAMERA_PROPERTY_PAGE 101
#define IDS_WEBCAMERA_PROPERTY_TITLE 1
#define IDC_WEBCAMERA_DEVICE 1000
#define IDC_WEBCAMERA_ADVANCED 1002
#define IDC_WEBCAMERA_RESOLUTION 1007
