// Numbers of the program's messages in its string table. Operations that can
// fail return 0 or one of these; the caller may show it captioned "エラー".
#pragma once

#define IDS_OUT_OF_MEMORY         3   // メモリ不足のため処理を中断しました。
#define IDS_PIM_MOUNT_FAILED      4   // PIM.VOLをマウントできませんでした。
#define IDS_EDB_SESSION_FAILED    6   // EDBのセッションが開始できませんでした。
#define IDS_NO_PROCESS_HEAP       8   // ヒープメモリを確保できませんでした。
#define IDS_POOM_INIT_FAILED      9   // POOMの初期化に失敗しました。
#define IDS_POOM_LOGON_FAILED     10  // POOMのログオンに失敗しました。
#define IDS_POOM_FOLDER_FAILED    11  // POOMのフォルダーのオープンに失敗しました。
#define IDS_POOM_ITEMS_FAILED     12  // 予定表アイテムの取得に失敗しました。
#define IDS_POOM_EXPAND_FAILED    13  // 繰返し予定の展開の設定に失敗しました。
#define IDS_MONTH_QUERY_FAILED    14  // 月の予定の取得に失敗しました。
#define IDS_ITEM_READ_FAILED      15  // 予定の取得に失敗しました。
#define IDS_MONTH_COUNT_FAILED    16  // 月の予定件数の取得に失敗しました。
#define IDS_REGISTER_FAILED       17  // 予定の登録に失敗しました。
#define IDS_EDIT_FAILED           20  // 編集画面の表示に失敗しました。
#define IDS_DELETE_FAILED         21  // 予定の削除に失敗しました。
