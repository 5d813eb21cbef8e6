/*
 * Gives each jump target a number that sender and receiver must agree on. The constants are
 * compiled into every module that includes them, so changing a value means rebuilding all of those
 * modules together, while adding an unused number leaves the existing ones working. The values are
 * distinct across all groups, which lets a page recognise a code without knowing its group. Some
 * names have unusual spellings, and callers must use them exactly as written.
 */
#pragma once
// Page codes of the jump command (lParam of WM_TURN_TO_OTHER_FORM), shared by the console and all
// page libraries. The console passes them on untouched; each page acts on the codes it knows.

// clients
constexpr int JUMP_TO_ADD_ONE_CLIENT = 1100;
constexpr int JUMP_TO_ADD_CLIENTS = 1200;
constexpr int JUMP_TO_IMPORT_CLIENTS = 1300;
constexpr int JUMP_TO_EDIT_GROUP = 1400;
constexpr int JUMP_TO_SEND_FILE = 1500;
constexpr int JUMP_TO_DEL_FILE = 1600;
constexpr int JUMP_TO_CLEAR_UPDATEFILE = 1700;
constexpr int JUMP_TO_FILECRC = 1800;
constexpr int JUMP_TO_BOOTBAT_SET = 1900;
constexpr int JUMP_TO_CLIENT_PNP = 1910;
// monitor centre
constexpr int JUMP_TO_MONITORHUB_MAINVIEW = 2100;
constexpr int JUMP_TO_MONITORHUB_TEMPRETURE = 2200;
constexpr int JUMP_TO_MONITORHUB_HARDWARE = 2300;
constexpr int JUMP_TO_SERVERlOG = 2400;
constexpr int JUMP_TO_CLIENTLOG = 2500;
// The codes 2410 to 2460 lie between JUMP_TO_SERVERlOG (2400) and JUMP_TO_CLIENTLOG (2500), so a
// test by hundreds would put them with the server log. Compare single codes, not ranges.
constexpr int JUMP_TO_CLIENTLOG_TEMPREUTER = 2410;
constexpr int JUMP_TO_CLIENTLOG_HARDWARE = 2420;
constexpr int JUMP_TO_CLIENTLOG_DANGER_WIN = 2430;
constexpr int JUMP_TO_CLIENTLOG_DANGER_ROCESS = 2440;
constexpr int JUMP_TO_CLIENTLOG_ARP_FILTER = 2450;
constexpr int JUMP_TO_CLIENTLOG_DRIVER_FIREWALL = 2460;
// These codes number on from the main view's 2100, below the 2200 that stands earlier in the list;
// look through the whole group before picking a free number.
constexpr int JUMP_TO_MONITORHUB_RESDOWN = 2110;
constexpr int JUMP_TO_MONITORHUB_SERVERSYNC = 2120;
constexpr int JUMP_TO_MONITORHUB_VDISK = 2130;
constexpr int JUMP_TO_MONITORHUB_IMGCOUNT = 2140;
constexpr int JUMP_TO_MONITORHUB_IMGVIEW = 2150;
constexpr int JUMP_TO_SPEED_MONITOR = 2160;
constexpr int JUMP_TO_MONITORHUB_RUNSTATE = 2600;
constexpr int JUMP_TO_MONITORHUB_RUNSTATE_RES = 2610;
// security
constexpr int JUMP_TO_URL_FILTER = 3100;
constexpr int JUMP_TO_ARP_FILTER = 3200;
constexpr int JUMP_TO_SPDLIMIT = 3300;
constexpr int JUMP_TO_PORT_FILTER = 3400;
constexpr int JUMP_TO_DANGER_WIN = 3500;
constexpr int JUMP_TO_DANGER_ROCESS = 3600;
constexpr int JUMP_TO_MD5_FILTER = 3700;
constexpr int JUMP_TO_PROTECT_PROCESS = 3800;
constexpr int JUMP_TO_DRIVER_FIREWALL = 3900;
// 3110 and 3120 fall between the URL and ARP filters' codes, although they stand last.
constexpr int JUMP_TO_SYSTEM_RULE = 3110;
constexpr int JUMP_TO_IP_FILTER = 3120;
// client desktop
constexpr int JUMP_TO_STARTRUN = 81000;
constexpr int JUMP_TO_DESKTOP = 82000;
constexpr int JUMP_TO_NETBAR_NOTICE = 83000;
constexpr int JUMP_TO_SKIN_SET = 84000;
constexpr int JUMP_TO_IE_STARTPAGE = 85000;
// server settings
constexpr int JUMP_TO_SERVERBASIC_SET = 61000;
constexpr int JUMP_TO_SERVERADVANCE_SET = 62000;
constexpr int JUMP_TO_WRITEBACK_SET = 63000;
// resource page and servers
constexpr int JUMP_TO_KNET_START = 1000;
constexpr int JUMP_TO_KNET_STOP = 1001;
constexpr int JUMP_TO_KNET_SET = 1002;
constexpr int JUMP_TO_KNET_IMPORT = 1003;
constexpr int JUMP_TO_KNET_CLEARDELGAME = 1004;
constexpr int JUMP_TO_KNET_CLEARDIR = 1005;
constexpr int JUMP_TO_KNET_NOTICE = 1006;
constexpr int JUMP_TO_KNET_ABOUT = 1007;
constexpr int JUMP_TO_KNET_FREASH = 1010;
constexpr int JUMP_TO_KNET_REBUILD_DATABASE = 1011;
constexpr int JUMP_TO_KNET_DOWNLOADING = 1012;
constexpr int JUMP_TO_KNET_CURRENTGAME = 1013;
constexpr int JUMP_TO_KNET_RESOURCECENTER = 1014;
// Shares the 1000 range with the codes around it, not the 1100 range where adding clients begins.
constexpr int JUMP_TO_ADD_GAME = 1015;
constexpr int JUMP_TO_TRACENODE_MGR = 1020;
constexpr int JUMP_TO_DISK_MGR = 1031;
constexpr int JUMP_TO_IMG_MGR = 1032;
