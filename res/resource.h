// Identifiers of the program's resources, grouped by kind.
#pragma once

// Icons
#define IDI_MIROVEL                 101

// Bitmaps: the arrow buttons, two images each (pressed, normal)
#define IDB_LEFT_ARROW              130
#define IDB_RIGHT_ARROW             131

// Strings: names
#define IDS_TITLE                   1   // Mirovele
#define IDS_MAIN_CLASS              2   // MIROVELE
#define IDS_WEEK_CLASS              18  // 週一覧

// Strings: messages. Operations that can fail return 0 or one of these; the
// caller may show it captioned "エラー".
#define IDS_OUT_OF_MEMORY           3   // メモリ不足のため処理を中断しました。
#define IDS_PIM_MOUNT_FAILED        4   // PIM.VOLをマウントできませんでした。
#define IDS_EDB_SESSION_FAILED      6   // EDBのセッションが開始できませんでした。
#define IDS_NO_PROCESS_HEAP         8   // ヒープメモリを確保できませんでした。
#define IDS_POOM_INIT_FAILED        9   // POOMの初期化に失敗しました。
#define IDS_POOM_LOGON_FAILED       10  // POOMのログオンに失敗しました。
#define IDS_POOM_FOLDER_FAILED      11  // POOMのフォルダーのオープンに失敗しました。
#define IDS_POOM_ITEMS_FAILED       12  // 予定表アイテムの取得に失敗しました。
#define IDS_POOM_EXPAND_FAILED      13  // 繰返し予定の展開の設定に失敗しました。
#define IDS_MONTH_QUERY_FAILED      14  // 月の予定の取得に失敗しました。
#define IDS_ITEM_READ_FAILED        15  // 予定の取得に失敗しました。
#define IDS_MONTH_COUNT_FAILED      16  // 月の予定件数の取得に失敗しました。
#define IDS_REGISTER_FAILED         17  // 予定の登録に失敗しました。
#define IDS_EDIT_FAILED             20  // 編集画面の表示に失敗しました。
#define IDS_DELETE_FAILED           21  // 予定の削除に失敗しました。

// Menus
#define IDR_SOFT_KEY_MENU           137  // 週表示 | メニュー
#define IDR_DAY_POPUP               140  // 画像POP: held on a day
#define IDR_APPOINTMENT_POPUP       141  // 予定POP: held on an appointment

// Commands: the soft-key menu
#define IDM_VIEW_SWITCH             32785
#define IDM_CUT                     32801
#define IDM_PASTE                   32802
#define IDM_NEW                     32803
#define IDM_EDIT                    32804
#define IDM_DELETE                  32805
#define IDM_SETTINGS                32806
#define IDM_EXIT                    32807
#define IDM_COPY                    32808
#define IDM_JUMP_TODAY              32828
#define IDM_JUMP_PREV_YEAR          32829
#define IDM_JUMP_NEXT_YEAR          32830
#define IDM_JUMP_DATE               32831

// Commands: the day pop-up
#define IDM_POP_PASTE               32812
#define IDM_POP_NEW                 32822

// Commands: the appointment pop-up
#define IDM_POP_COPY                32816
#define IDM_POP_CUT                 32817
#define IDM_POP_EDIT                32818
#define IDM_POP_DELETE              32820

// Dialogs
#define IDD_JUMP_TO_DATE            142  // 指定日へジャンプ
#define IDD_RECURRING_DELETE        143  // 繰返し予定の削除確認

// Controls of the jump dialog (its buttons are IDOK "ジャンプ" and IDCANCEL)
#define IDC_JUMP_DATE               1065

// Buttons of the recurring-delete dialog (with IDCANCEL "キャンセル"): the
// dialog's answer is the button chosen
#define IDC_DELETE_ALL              1    // すべて
#define IDC_DELETE_THIS_ONLY        7    // 今回のみ

// Controls of the week window
#define IDC_WEEK_PREV_MONTH         1004
#define IDC_WEEK_NEXT_MONTH         1005
#define IDC_WEEK_LIST               1006
#define IDC_WEEK_PICTURE            1008

// Controls of the main window
#define IDC_PREV_MONTH              1009
#define IDC_NEXT_MONTH              1010
#define IDC_MONTH_PICTURE           1012
#define IDC_DAY_LIST                1013
