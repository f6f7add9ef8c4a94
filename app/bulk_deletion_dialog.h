// The question a sync asks before it deletes most of one side's events:
// "サーバーで 600 件の予定が削除されています。この端末からも削除しますか？"
// with 削除する and 残す (the default: a key pressed without reading keeps them).
#pragma once

#include "sync/store_sync.h"

#include <windows.h>

// True when the person chose 削除する; 残す, or the dialog closed, is false.
bool askBulkDeletion(HWND owner, const dav::BulkDeletion& deletion);

// The question's text.
std::wstring bulkDeletionQuestion(const dav::BulkDeletion& deletion);
