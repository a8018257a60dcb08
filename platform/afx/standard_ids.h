// The framework's standard ids: the commands it defines and handles, the strings it loads by id and
// the windows of its control bars. Plain definitions only, because the resource compiler reads this
// header as well.
#pragma once

// Controls that code never addresses.
#define IDC_STATIC (-1)

#define ID_SEPARATOR 0

// Strings the framework loads for itself.
#define AFX_IDS_APP_TITLE 57344
#define AFX_IDS_IDLEMESSAGE 57345

// File commands
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_CLOSE 57602
#define ID_FILE_SAVE 57603
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_PAGE_SETUP 57605
#define ID_FILE_PRINT_SETUP 57606
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#define ID_FILE_MRU_FILE1 57616
#define ID_FILE_MRU_FILE2 57617
#define ID_FILE_MRU_FILE3 57618
#define ID_FILE_MRU_FILE4 57619
#define ID_FILE_MRU_FILE5 57620
#define ID_FILE_MRU_FILE6 57621
#define ID_FILE_MRU_FILE7 57622
#define ID_FILE_MRU_FILE8 57623
#define ID_FILE_MRU_FILE9 57624
#define ID_FILE_MRU_FILE10 57625
#define ID_FILE_MRU_FILE11 57626
#define ID_FILE_MRU_FILE12 57627
#define ID_FILE_MRU_FILE13 57628
#define ID_FILE_MRU_FILE14 57629
#define ID_FILE_MRU_FILE15 57630
#define ID_FILE_MRU_FILE16 57631

// Edit commands
#define ID_EDIT_CLEAR 57632
#define ID_EDIT_CLEAR_ALL 57633
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_FIND 57636
#define ID_EDIT_PASTE 57637
#define ID_EDIT_REPEAT 57640
#define ID_EDIT_REPLACE 57641
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_UNDO 57643
#define ID_EDIT_REDO 57644

// Window commands
#define ID_WINDOW_NEW 57648
#define ID_WINDOW_ARRANGE 57649
#define ID_WINDOW_CASCADE 57650
#define ID_WINDOW_TILE_HORZ 57651
#define ID_WINDOW_TILE_VERT 57652
#define ID_WINDOW_SPLIT 57653
// The Window menu's list of document windows: the first nine, then More Windows.
#define AFX_IDM_FIRST_MDICHILD 65280
#define AFX_IDM_WINDOW_MORE 65289

// Application commands
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665

// Pane switching
#define ID_NEXT_PANE 57680
#define ID_PREV_PANE 57681

// Status-bar indicators
#define ID_INDICATOR_EXT 59136
#define ID_INDICATOR_CAPS 59137
#define ID_INDICATOR_NUM 59138
#define ID_INDICATOR_SCRL 59139
#define ID_INDICATOR_OVR 59140
#define ID_INDICATOR_REC 59141

// The control bars' window ids double as the commands that show and hide them.
#define AFX_IDW_TOOLBAR 59392
#define AFX_IDW_STATUS_BAR 59393
#define ID_VIEW_TOOLBAR AFX_IDW_TOOLBAR
#define ID_VIEW_STATUS_BAR AFX_IDW_STATUS_BAR

// System-menu prompts
#define AFX_IDS_SCSIZE 61184
#define AFX_IDS_SCMOVE 61185
#define AFX_IDS_SCMINIMIZE 61186
#define AFX_IDS_SCMAXIMIZE 61187
#define AFX_IDS_SCNEXTWINDOW 61188
#define AFX_IDS_SCPREVWINDOW 61189
#define AFX_IDS_SCCLOSE 61190
#define AFX_IDS_SCRESTORE 61202
#define AFX_IDS_SCTASKLIST 61203
#define AFX_IDS_MDICHILD 61215
// The Window menu's last item where more windows are open than it lists, and the caption of the
// dialog it opens.
#define AFX_IDS_MDIMOREWINDOWS 61216
#define AFX_IDS_MDISELECTWINDOW 61217

#define AFX_IDS_PREVIEW_CLOSE 61445

// The print preview's commands. Only Close has a prompt and tooltip, string AFX_IDS_PREVIEW_CLOSE.
#define AFX_ID_PREVIEW_CLOSE 58112
#define AFX_ID_PREVIEW_NUMPAGE 58113
#define AFX_ID_PREVIEW_NEXT 58114
#define AFX_ID_PREVIEW_PREV 58115
#define AFX_ID_PREVIEW_PRINT 58116
#define AFX_ID_PREVIEW_ZOOMIN 58117
#define AFX_ID_PREVIEW_ZOOMOUT 58118
