// Identifiers of the program's resources, grouped by kind.
#pragma once

// Icons
#define IDI_MIROVEL 101

// Bitmaps: the arrow buttons, two images each (pressed, normal)
#define IDB_LEFT_ARROW 130
#define IDB_RIGHT_ARROW 131

// Strings: names
#define IDS_TITLE 1        // Mirovele
#define IDS_MAIN_CLASS 2   // MIROVELE
#define IDS_WEEK_CLASS 18  // 週一覧

// Strings: messages. Operations that can fail return 0 or one of these; the
// caller may show it captioned "エラー".
#define IDS_OUT_OF_MEMORY 3            // メモリ不足のため処理を中断しました。
#define IDS_PIM_MOUNT_FAILED 4         // PIM.VOLをマウントできませんでした。
#define IDS_EDB_SESSION_FAILED 6       // EDBのセッションが開始できませんでした。
#define IDS_NO_PROCESS_HEAP 8          // ヒープメモリを確保できませんでした。
#define IDS_POOM_INIT_FAILED 9         // POOMの初期化に失敗しました。
#define IDS_POOM_LOGON_FAILED 10       // POOMのログオンに失敗しました。
#define IDS_POOM_FOLDER_FAILED 11      // POOMのフォルダーのオープンに失敗しました。
#define IDS_POOM_ITEMS_FAILED 12       // 予定表アイテムの取得に失敗しました。
#define IDS_POOM_EXPAND_FAILED 13      // 繰返し予定の展開の設定に失敗しました。
#define IDS_MONTH_QUERY_FAILED 14      // 月の予定の取得に失敗しました。
#define IDS_ITEM_READ_FAILED 15        // 予定の取得に失敗しました。
#define IDS_MONTH_COUNT_FAILED 16      // 月の予定件数の取得に失敗しました。
#define IDS_REGISTER_FAILED 17         // 予定の登録に失敗しました。
#define IDS_EDIT_FAILED 20             // 編集画面の表示に失敗しました。
#define IDS_DELETE_FAILED 21           // 予定の削除に失敗しました。
#define IDS_UNDO_FAILED 22             // 元に戻せませんでした。
#define IDS_REDO_FAILED 23             // やり直せませんでした。
#define IDS_UNDO_CHANGED_MEANWHILE 24  // ほかのプログラムが予定を変更したため、元に戻せません。
#define IDS_REDO_CHANGED_MEANWHILE 25  // ほかのプログラムが予定を変更したため、やり直せません。
#define IDS_PASTE_FAILED 26  // 予定表のファイルに保存できなかったため、ペーストできませんでした。
#define IDS_PASTE_NO_DAY 27  // ペーストする日を選択してください。
#define IDS_APPOINTMENT_GONE 28  // この予定は見つかりません。ほかのプログラムが削除したか、移動したようです。
#define IDS_EDIT_NOT_SAVED                                                                                             \
    29  // ほかのプログラムがこの予定を削除したか移動したため、編集した内容を保存できませんでした。

// Menus
#define IDR_SOFT_KEY_MENU 137      // 週表示 | メニュー
#define IDR_DAY_POPUP 140          // 画像POP: held on a day
#define IDR_APPOINTMENT_POPUP 141  // 予定POP: held on an appointment
#define IDR_SHEET_MENU 139         // the settings sheet's keys: OK | キャンセル
#define IDR_SHORTCUT_KEYS 150      // Ctrl+Z, Ctrl+Y

// Commands: the soft-key menu
#define IDM_VIEW_SWITCH 32785
#define IDM_CUT 32801
#define IDM_PASTE 32802
#define IDM_NEW 32803
#define IDM_EDIT 32804
#define IDM_DELETE 32805
#define IDM_SETTINGS 32806
#define IDM_EXIT 32807
#define IDM_COPY 32808
#define IDM_JUMP_TODAY 32828
#define IDM_JUMP_PREV_YEAR 32829
#define IDM_JUMP_NEXT_YEAR 32830
#define IDM_JUMP_DATE 32831
#define IDM_UNDO 32832  // 元に戻す (Ctrl+Z)
#define IDM_REDO 32833  // やり直し (Ctrl+Y)
#define IDM_SYNC 32834  // 同期
// Keys with no menu item of their own
#define IDM_PREV_MONTH 32835  // PageUp: the month before
#define IDM_NEXT_MONTH 32836  // PageDown: the month after

// Commands: the day pop-up
#define IDM_POP_PASTE 32812
#define IDM_POP_NEW 32822

// Commands: the appointment pop-up
#define IDM_POP_COPY 32816
#define IDM_POP_CUT 32817
#define IDM_POP_EDIT 32818
#define IDM_POP_DELETE 32820

// Dialogs
#define IDD_COLOUR_PICKER 102     // the colour picker
#define IDD_ABOUT_PAGE 105        // settings: バージョン情報
#define IDD_BEHAVIOUR_PAGE 138    // settings: 動作
#define IDD_BACKGROUND_PAGE 139   // settings: 背景色
#define IDD_TEXT_COLOUR_PAGE 140  // settings: 文字色
#define IDD_CATEGORY_PAGE 141     // settings: カテゴリ色
#define IDD_JUMP_TO_DATE 142      // 指定日へジャンプ
#define IDD_RECURRING_DELETE 143  // 繰返し予定の削除確認
#define IDD_SYNC_PAGE 144         // settings: 同期
#define IDD_SYNC_PROGRESS 145     // 同期しています… with 中止
#define IDD_SYNC_DELETIONS 146    // 同期の確認: a bulk deletion, 削除する | 残す

// The settings sheet's keys
#define IDM_SHEET_OK 1      // OK
#define IDM_SHEET_CANCEL 2  // キャンセル

// Controls of the About page
#define IDC_ABOUT_ICON 1001
#define IDC_ABOUT_VERSION 1002
#define IDC_ABOUT_LINE 1003

// Controls of the colour picker
#define IDC_PICK_HUE_SLIDER 1015
#define IDC_PICK_SATURATION_SLIDER 1016
#define IDC_PICK_LIGHTNESS_SLIDER 1017
#define IDC_PICK_HUE 1018
#define IDC_PICK_SATURATION 1019
#define IDC_PICK_LIGHTNESS 1020
#define IDC_PICK_CONFIRM 1021  // 決定
#define IDC_PICK_CANCEL 1022   // キャンセル
#define IDC_PICK_RED 1023
#define IDC_PICK_GREEN 1024
#define IDC_PICK_BLUE 1025
#define IDC_PICK_SWATCH 1026  // made when the picker opens
#define IDC_PICK_HUE_BAR 1027
#define IDC_PICK_SATURATION_BAR 1028
#define IDC_PICK_LIGHTNESS_BAR 1029

// Controls of the behaviour page
#define IDC_FIRST_WEEKDAY 1030
#define IDC_BAR_START 1031
#define IDC_BAR_END 1032
#define IDC_SHOW_ROKUYO 1070    // 六曜を表示する
#define IDC_HEADING_YEARS 1080  // 西暦 | 和暦

// Controls of the sync page
#define IDC_SYNC_URL 1082
#define IDC_SYNC_USER 1083
#define IDC_SYNC_PASSWORD 1084  // shown as dots
#define IDC_SYNC_AT_START 1085  // 起動時に同期する
#define IDC_SYNC_NOW 1086       // 今すぐ同期

// Controls of the sync's progress window (its button is IDCANCEL "中止")
#define IDC_SYNC_PROGRESS_BAR 1087
#define IDC_SYNC_PROGRESS_TEXT 1088

// Controls of the sync's question before a bulk deletion
#define IDC_SYNC_DELETIONS_TEXT 1089
#define IDC_SYNC_DELETE 1090  // 削除する
#define IDC_SYNC_KEEP 1091    // 残す (the default)

// Buttons "変更" of the background page (1033-1039) and of the text colour
// page (1040-1045, 1061), one per row
#define IDC_CHANGE_BASE_BG 1033
#define IDC_CHANGE_WEEK_BG_TOP 1034
#define IDC_CHANGE_WEEK_BG_BTM 1035
#define IDC_CHANGE_DAY_BG_TOP 1036
#define IDC_CHANGE_DAY_BG_BTM 1037
#define IDC_CHANGE_TODAY_BG_TOP 1038
#define IDC_CHANGE_TODAY_BG_BTM 1039
#define IDC_CHANGE_WEEKDAY_FG 1040
#define IDC_CHANGE_SATURDAY_FG 1041
#define IDC_CHANGE_SUNDAY_FG 1042
#define IDC_CHANGE_HOLIDAY_FG 1043
#define IDC_CHANGE_DAY_INFO_FG 1044
#define IDC_CHANGE_CURSOR 1045
#define IDC_CHANGE_HEADING_FG 1061

// The swatch of each of those rows, made by the pages
#define IDC_BASE_BG_SWATCH 1047
#define IDC_WEEK_BG_TOP_SWATCH 1048
#define IDC_WEEK_BG_BTM_SWATCH 1049
#define IDC_DAY_BG_TOP_SWATCH 1050
#define IDC_DAY_BG_BTM_SWATCH 1051
#define IDC_TODAY_BG_TOP_SWATCH 1052
#define IDC_TODAY_BG_BTM_SWATCH 1053
#define IDC_WEEKDAY_FG_SWATCH 1054
#define IDC_SATURDAY_FG_SWATCH 1055
#define IDC_SUNDAY_FG_SWATCH 1056
#define IDC_HOLIDAY_FG_SWATCH 1057
#define IDC_DAY_INFO_FG_SWATCH 1058
#define IDC_CURSOR_SWATCH 1059
#define IDC_HEADING_FG_SWATCH 1062

// Controls of the category page
#define IDC_CHANGE_CATEGORY 1046        // 変更 under the list
#define IDC_CATEGORY_LIST 1060          // made by the page
#define IDC_CHANGE_DEFAULT_COLOUR 1063  // 変更 beside 未設定時の色
#define IDC_DEFAULT_COLOUR_SWATCH 1064  // made by the page

// Controls of the jump dialog (its buttons are IDOK "ジャンプ" and IDCANCEL)
#define IDC_JUMP_DATE 1065
#define IDC_JUMP_TEXT 1081  // a date typed as text, era dates too

// Buttons of the recurring-delete dialog (with IDCANCEL "キャンセル"): the
// dialog's answer is the button chosen
#define IDC_DELETE_ALL 1        // すべて
#define IDC_DELETE_THIS_ONLY 7  // 今回のみ

// Controls of the week window
#define IDC_WEEK_PREV_MONTH 1004
#define IDC_WEEK_NEXT_MONTH 1005
#define IDC_WEEK_LIST 1006
#define IDC_WEEK_PICTURE 1008

// Controls of the main window
#define IDC_PREV_MONTH 1009
#define IDC_NEXT_MONTH 1010
#define IDC_MONTH_PICTURE 1012
#define IDC_DAY_LIST 1013
