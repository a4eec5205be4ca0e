// Resource ids of the program: dialog templates, strings, the icon, the
// system-menu command and the controls of the main dialog.
#pragma once

inline constexpr unsigned IDD_ABOUTBOX = 100;
inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDD_MAIN_DIALOG = 102;
inline constexpr unsigned IDR_MAINFRAME = 128;

inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

inline constexpr int IDC_OUTPUT = 1000;
inline constexpr int IDC_START = 1001;
inline constexpr int IDC_STOP = 1002;
inline constexpr int IDC_STATUS = 1003;
inline constexpr int IDC_DELAY = 1004;
inline constexpr int IDC_DELAY_FRAMES = 1005;
inline constexpr int IDC_VIDEO_10BIT = 1006;
inline constexpr int IDC_VBI_10BIT = 1007;
