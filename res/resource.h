// The program's own resource, control and command ids. Plain definitions only, because the
// resource compiler reads this header as well as the program's code.
#pragma once

// Dialog templates
#define IDD_ABOUT 100
#define IDD_DIB_INFO 130

// Menu, accelerators, toolbar, icon and string of the main frame; menu, icon and string of the
// document type.
#define IDR_MAINFRAME 128
#define IDR_DIBTYPE 129

// Controls of IDD_DIB_INFO
#define IDC_FILE_NAME 1000
#define IDC_BITS_PER_PIXEL 1001
#define IDC_COLOR_TABLE_SIZE 1003
#define IDC_WIDTH 1004
#define IDC_HEIGHT 1005

// Commands
#define ID_CONVERT_1BPP 32777
#define ID_CONVERT_4BPP 32778
#define ID_CONVERT_8BPP 32779
#define ID_CONVERT_16BPP 32780
#define ID_CONVERT_24BPP 32781
#define ID_CONVERT_32BPP 32782
#define ID_FILE_INFO 32783
