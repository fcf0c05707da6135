// Resource numbers of the Camera Setup page (module/module.rc).
#pragma once

#define IDD_CAMERA_SETUP 101
#define IDS_CAMERA_SETUP_TITLE 1
#define IDC_CAMERA_LIST 1001
#define IDC_CONTROL_FRAME 1002
#define IDC_USER_LEVEL 103
