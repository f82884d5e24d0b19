/*
 * Gives the numbers by which menus, dialog templates, the string table and help contexts refer to
 * one another. One number may serve in several tables: IDR_MAINFRAME names a menu, an accelerator
 * table and a string, and the id of many a command is also the id of its status-bar text. A value
 * therefore has to be unique within each table or dialog that uses it, not across the whole
 * header.
 */
#pragma once
// Numeric resource, control, command, string and help-context ids, with the
// framework's names. Ids below 57344 are the program's own.

// Dialog templates, menus, accelerators, bitmaps
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_QOR_FORM = 101;
constexpr int IDD_ADDGROUP = 136;
constexpr int IDD_FINDRESULTS = 137;
constexpr int IDD_PRINTINFO = 145;
// The dialog ids need not ascend, here or in the table of templates, because FindDialogTemplate
// compares them one by one.
constexpr int IDD_DUPLICATES = 162;
constexpr int IDD_PRINTLIST = 160;
constexpr int IDD_PRINTLABELS = 161;
constexpr int IDD_SYNCPASSWORD = 170;
constexpr int IDD_SYNCSETTINGS = 171;
constexpr int IDD_SYNCNEWBOOK = 175;
constexpr int IDD_SYNCCONFLICT = 176;
constexpr int IDR_MAINFRAME = 128; // menu, accelerators, icon, toolbar, document string
// Stands in the about box's template as its menu id; LoadMenu returns a single command for it.
constexpr int IDR_ABOUTMENU = 146;
constexpr int IDR_CONTEXTMENU = 155;
constexpr int IDB_SPLASH = 106;

// Dialog buttons
constexpr int IDC_STATIC = -1;
// IDOK and IDCANCEL have the values Windows gives them. The caption may differ from the name: IDOK
// reads "&Print..." in Print List and Print Labels, and IDCANCEL reads "Close" in Duplicates.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Controls of the form and the dialogs
constexpr int IDC_NAME = 1000;
constexpr int IDC_ADDRESS = 1001;
constexpr int IDC_STATE = 1003;
constexpr int IDC_PHONE = 1006;
constexpr int IDC_UPDATE = 1007;
constexpr int IDC_CITY = 1008;
constexpr int IDC_NOTES = 1009;
constexpr int IDC_GROUPNAME = 1010;
constexpr int IDC_SEARCH = 1011;
constexpr int IDC_PEOPLE = 1013;
constexpr int IDC_ADD = 1014;
constexpr int IDC_DELETE = 1015;
constexpr int IDC_RESULTS = 1016;
constexpr int IDC_MEMBEROF = 1017;
constexpr int IDC_COUNTRY = 1022;
constexpr int IDC_ZIP = 1023;
constexpr int IDC_GROUPS = 1033;
constexpr int IDC_CREATEGROUP = 1034;
constexpr int IDC_DELETEGROUP = 1035;
constexpr int IDC_GOTOPERSON = 1036;
constexpr int IDC_PEOPLETOTAL = 1038;
// On the form this figure stands before the total, as in "0 of 0", and kFormCounters names it
// first, although its id is the higher of the two. The same holds for IDC_GROUPSSELECTED and
// IDC_GROUPSTOTAL.
constexpr int IDC_PEOPLESHOWN = 1039;
constexpr int IDC_CLEARFIELDS = 1040;
constexpr int IDC_GROUPSTOTAL = 1042;
constexpr int IDC_GROUPSSELECTED = 1044;
constexpr int IDC_ADDCHOICE = 1051;
constexpr int IDC_REPLACECHOICE = 1052;
constexpr int IDC_RESULTSHELP = 1073;

// Controls of the duplicates dialog: the lists, the buttons, and one drop-down
// list for each of the eight fields in the order of the person's fields.
constexpr int IDC_DUP_CLUSTERS = 1080;
constexpr int IDC_DUP_PERSONS = 1081;
constexpr int IDC_DUP_MERGE = 1082;
constexpr int IDC_DUP_NOTSAME = 1083;
constexpr int IDC_DUP_HELP = 1084;
constexpr int IDC_DUP_REASONS = 1140;
constexpr int IDC_DUP_NAME = 1141;
constexpr int IDC_DUP_ADDRESS = 1142;
constexpr int IDC_DUP_PREVIEW = 1143;
constexpr int IDC_DUP_NOTTHISONE = 1144;
constexpr int IDC_DUP_REGION = 1145;

// Check boxes and radio buttons of the report options dialog; four of them
// share the ids of the form's fields.
constexpr int IDC_PI_ADDRESS = 1059;
// Defined through the form's id, so that both follow one value: IDC_PI_CITY and IDC_CITY are both
// 1008. Such a control has to be looked up inside its own dialog, since the number alone does not
// tell the report's check box from the form's drop-down list.
constexpr int IDC_PI_CITY = IDC_CITY;
constexpr int IDC_PI_STATE = IDC_STATE;
constexpr int IDC_PI_ZIP = IDC_ZIP;
constexpr int IDC_PI_COUNTRY = IDC_COUNTRY;
constexpr int IDC_PI_PHONE = 1064;
constexpr int IDC_PI_NOTES = 1065;
constexpr int IDC_PI_LINEBREAKS = 1067;
constexpr int IDC_PI_TABSTOPS = 1068;
constexpr int IDC_PI_SHOWINVIEWER = 1070;

// Controls of the Print List and Print Labels dialogs
constexpr int IDC_PL_PHONE = 1100;
constexpr int IDC_PL_ADDRESS = 1101;
constexpr int IDC_PL_PLACE = 1102;
constexpr int IDC_PL_COUNTRY = 1103;
constexpr int IDC_PL_GROUPS = 1104;
constexpr int IDC_PL_NOTES = 1105;
constexpr int IDC_PL_NAME = 1106;
constexpr int IDC_PL_BYNAME = 1107;
constexpr int IDC_PL_BYCITY = 1108;
constexpr int IDC_PL_BYZIP = 1109;
// Print List and Print Labels both use this id and IDC_PRINT_HELP, so a handler that serves both
// must learn from elsewhere which dialog is open.
constexpr int IDC_PRINT_PREVIEW = 1110;
constexpr int IDC_PRINT_HELP = 1111;
constexpr int IDC_LB_SHEET = 1120;
constexpr int IDC_LB_START = 1121;
// The field of the small password dialog. IDC_SYNC_PASSWORD, 1212, is the one in Sync Settings;
// only an underscore keeps the names apart.
constexpr int IDC_SYNCPASSWORD = 1200;
constexpr int IDC_SYNCPASSWORDFOR = 1201;
constexpr int IDC_SYNC_SERVER = 1210;
constexpr int IDC_SYNC_USER = 1211;
constexpr int IDC_SYNC_PASSWORD = 1212;
constexpr int IDC_SYNC_REMEMBER = 1213;
constexpr int IDC_SYNC_FIND = 1214;
constexpr int IDC_SYNC_BOOKS = 1215;
constexpr int IDC_SYNC_NEWBOOK = 1230;
constexpr int IDC_SYNC_NEWBOOKNAME = 1231;
constexpr int IDC_SYNC_ON_OPEN = 1232;
constexpr int IDC_SYNC_EVERY = 1233;
constexpr int IDC_SYNC_MINUTES = 1234;
constexpr int IDC_SYNCCONFLICT_WHO = 1240;
constexpr int IDC_SYNCCONFLICT_MINE = 1241;
constexpr int IDC_SYNCCONFLICT_THEIRS = 1242;
constexpr int IDC_SYNCCONFLICT_REST = 1243;
constexpr int IDC_SYNCCONFLICT_TAKEMINE = 1244;
constexpr int IDC_SYNCCONFLICT_TAKETHEIRS = 1245;
constexpr int IDC_SYNCCONFLICT_KEEPBOTH = 1246;

// The program's commands
constexpr int ID_FILE_FORMATTEDREPORT = 32775;
constexpr int ID_ABOUT_AUTHORS = 32776;
constexpr int ID_CONTEXT_ADDPERSON = 32788;
constexpr int ID_CONTEXT_DELETEPERSON = 32789;
constexpr int ID_CONTEXT_UPDATEPERSON = 32790;
constexpr int ID_CONTEXT_CREATEGROUP = 32791;
constexpr int ID_CONTEXT_DELETEGROUP = 32792;
constexpr int ID_CONTEXT_CLEARFIELDS = 32793;
constexpr int ID_CONTEXT_SEARCH = 32794;
constexpr int ID_TOOLS_FINDDUPLICATES = 32800;
constexpr int ID_FILE_IMPORT = 32830;
constexpr int ID_FILE_EXPORT = 32831;
constexpr int ID_FILE_PRINTLIST = 32840;
constexpr int ID_FILE_PRINTLABELS = 32841;
constexpr int ID_TOOLS_SYNCHRONIZE = 32850;
constexpr int ID_TOOLS_SYNCSETTINGS = 32851;

// The framework's standard commands
constexpr int ID_SEPARATOR = 0;
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PAGE_SETUP = 57605;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
// MainMenu lists only this one of the four recent-file ids, and grayed; the string table has a
// text for each of the four.
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_FILE2 = 57617;
constexpr int ID_FILE_MRU_FILE3 = 57618;
constexpr int ID_FILE_MRU_FILE4 = 57619;
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_CLEAR_ALL = 57633;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_FIND = 57636;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_REPEAT = 57640;
constexpr int ID_EDIT_REPLACE = 57641;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;
constexpr int ID_WINDOW_SPLIT = 57653;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP_INDEX = 57666;
constexpr int ID_HELP_USING = 57668;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP = 57670;
// The string table has no entry for this command, so LoadString returns nullptr for it, unlike for
// its neighbours ID_HELP and ID_NEXT_PANE.
constexpr int ID_DEFAULT_HELP = 57671;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_INDICATOR_EXT = 59136;
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
constexpr int ID_INDICATOR_OVR = 59140;
constexpr int ID_INDICATOR_REC = 59141;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// Window ids of the frame's bars
constexpr int AFX_IDW_TOOLBAR = 59392;
// The two bars have the same numbers as the commands ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR, 59392
// and 59393, so a change to one of a pair parts it from the other.
constexpr int AFX_IDW_STATUS_BAR = 59393;

// Strings
constexpr int IDS_ADD_FAILED = 129;
// A new string also needs an entry in StringTable.cpp, at the place its number gives it there. The
// order of the lines in this header does not matter.
constexpr int IDS_UPDATE_FAILED = 130;
constexpr int IDS_CONFIRM_DELETE = 132;
constexpr int IDS_CONFIRM_DELETEGROUP = 133;
constexpr int IDS_FILE_CHANGED_ON_DISK = 400;
constexpr int IDS_STOP_WORK_TO_CLOSE = 401;
constexpr int IDS_NO_MEMORY_TO_IMPORT = 402;
constexpr int IDS_FILES_NOT_OPENED = 403;
constexpr int IDS_FILES_NOT_OPENED_MORE = 404;
// What screen readers are told.
constexpr int IDS_PEOPLE_COUNTED = 420;
constexpr int IDS_GROUPS_COUNTED = 421;
constexpr int IDS_PERSON_ADDED = 422;
constexpr int IDS_PERSON_UPDATED = 423;
constexpr int IDS_PERSON_DELETED = 424;
constexpr int IDS_PERSONS_MERGED = 425;
constexpr int IDS_DELETE_PERSON_DESCRIPTION = 426;
constexpr int IDS_DELETE_GROUP_DESCRIPTION = 427;
constexpr int IDS_SYNC_PROGRESS = 500;
constexpr int IDS_SYNC_PLAIN_HTTP = 502;
constexpr int IDS_SYNC_FAILED = 503;
constexpr int IDS_SYNC_PARTLY_DONE = 504;
constexpr int IDS_SYNC_STOPPING = 505;
constexpr int IDS_SYNC_FINDING = 506;
constexpr int IDS_SYNC_CHOOSE_BOOK = 507;
constexpr int IDS_SYNC_TRUST_CERTIFICATE = 520;
constexpr int IDS_SYNC_CREATING = 521;
constexpr int IDS_SYNC_NOT_CREATED = 522;
constexpr int IDS_SYNC_NAME_BOOK = 523;
constexpr int IDS_SYNC_NO_KEYRING = 524;
constexpr int IDS_SYNC_MINUTES_RANGE = 525;
constexpr int IDS_SYNC_WAITS = 526;
constexpr int IDS_SYNC_WAITS_PASSWORD = 527;
// This text, like those of IDS_SYNC_WAITS_MASS_DELETE and IDS_SYNC_WAITS_TYPED, begins in lower
// case, so it reads as the rest of a sentence and not as a message of its own.
constexpr int IDS_SYNC_WAITS_PLAIN_HTTP = 528;
constexpr int IDS_SYNC_NO_SERVER = 529;
constexpr int IDS_SYNC_CONFLICT_WHO = 530;
constexpr int IDS_SYNC_MASS_DELETE = 531;
constexpr int IDS_SYNC_MASS_DELETE_DECLINED = 532;
constexpr int IDS_SYNC_WAITS_MASS_DELETE = 533;
constexpr int IDS_SYNC_WAITS_TYPED = 534;
constexpr int IDS_SYNC_COMMAND_WAITS = 535;
constexpr int IDS_SYNC_GIVING_WAY = 536;
constexpr int IDS_SYNC_GAVE_WAY = 537;
// This text and that of IDS_SYNC_OPEN_FILE are fragments, "your command" and "opening %1", with
// neither capital nor full stop, and fit the "%1" of a sentence such as that of IDS_SYNC_GAVE_WAY.
constexpr int IDS_SYNC_YOUR_COMMAND = 538;
constexpr int IDS_SYNC_OPEN_FILE = 539;
constexpr int AFX_IDS_APP_TITLE = 57344;
constexpr int AFX_IDS_IDLEMESSAGE = 57345;
constexpr int AFX_IDS_HELPMODEMESSAGE = 57346;
// Lies among the framework's command numbers, between ID_FILE_PRINT_PREVIEW and ID_FILE_MRU_FILE1,
// and its table entry has to stand there as well.
constexpr int IDS_GROUP_EXISTS = 57610;
constexpr int AFX_IDS_SCSIZE = 61184;
constexpr int AFX_IDS_SCMOVE = 61185;
constexpr int AFX_IDS_SCMINIMIZE = 61186;
constexpr int AFX_IDS_SCMAXIMIZE = 61187;
constexpr int AFX_IDS_SCNEXTWINDOW = 61188;
constexpr int AFX_IDS_SCPREVWINDOW = 61189;
constexpr int AFX_IDS_SCCLOSE = 61190;
constexpr int AFX_IDS_SCRESTORE = 61202;
constexpr int AFX_IDS_SCTASKLIST = 61203;
constexpr int AFX_IDS_PREVIEW_CLOSE = 61445;
constexpr int IDS_UNSAVED_CHANGES = 61447;

// Help contexts: a control's context is its id in the low word and this base
// in the high word; the two topics are opened by number.
constexpr unsigned HID_BASE_RESOURCE = 0x80650000u;
// A menu command's context is its id over this base, a dialog's its template id
// over the next.
constexpr unsigned HID_BASE_COMMAND = 0x00010000u;
// The about box, template 100 or 0x64, thus has the context 0x00020064.
constexpr unsigned HID_BASE_DIALOG = 0x00020000u;
constexpr unsigned HID_ABOUT_AUTHORS = 21;
constexpr unsigned HID_SEARCH_RESULTS = 23;
// 0x00010000 plus 32800, which is 0x8020, gives 0x00018020. The command ids fit in the low word,
// so the sum does not carry into the base.
constexpr unsigned HID_FIND_DUPLICATES = HID_BASE_COMMAND + ID_TOOLS_FINDDUPLICATES;
constexpr unsigned HID_DUPLICATES = 25;
