// Control ids of the toolkit test skins (appended to Resource.h in the test folder).
#pragma once

#define IDS_TEST_TITLE                               9001
#define IDC_TEST_BUTTON                              9002
#define IDC_TEST_BUTTON_ICON                         9003
#define IDC_TEST_BUTTON_DISABLED                     9004
#define IDC_TEST_CHECK                               9005
#define IDC_TEST_RADIO1                              9006
#define IDC_TEST_RADIO2                              9007
#define IDC_TEST_LINK                                9008
#define IDC_TEST_EDIT                                9009
#define IDC_TEST_COMBO                               9010
#define IDC_TEST_SLIDER                              9011
#define IDC_TEST_SELECT_SLIDER                       9012
#define IDC_TEST_SPIN                                9013
#define IDC_TEST_SCROLL                              9014
#define IDC_TEST_OK                                  9015
#define IDC_TEST_CANCEL                              9016
#define IDC_TEST_TAB1                                9017
#define IDC_TEST_TAB2                                9018
#define IDC_TEST_TAB3                                9019
#define IDC_TEST_BACK                                9020
#define IDC_TEST_NEXT                                9021
#define IDS_TEST_PAGE_TEXT                           9022
