// The control identifiers of the appointment screens, for the dialogs and
// for the tests that fill them in. They lie above the program's own control
// numbers (res/resource.h) and below its command numbers; OK and キャンセル are
// the dialog manager's IDOK and IDCANCEL.
#pragma once

// The question before an occurrence is changed.
const int scopeWholeSeriesId = 2201;     // すべて
const int scopeThisOccurrenceId = 2202;  // 今回のみ (the default); キャンセル is IDCANCEL

// The viewer: 閉じる is IDCANCEL, so that Enter and Esc both close it.
const int viewerEditId = 2301;  // 編集
const int viewerSubjectId = 2310;
const int viewerPlaceId = 2311;
const int viewerWhenId = 2312;
const int viewerRepeatId = 2313;
const int viewerCategoriesId = 2314;
const int viewerNotesId = 2315;

// The editor: its pages, in the order of the tabs.
const int editorTabsId = 2400;
const int editorPageAppointment = 0, editorPageRepeat = 1, editorPageCategories = 2, editorPageNotes = 3;
// 予定
const int subjectId = 2401;
const int locationId = 2402;
const int startDateId = 2403;
const int startTimeId = 2404;
const int endDateId = 2405;
const int endTimeId = 2406;
const int allDayId = 2407;
const int startDateTextId = 2408;  // the start day typed as text ("R8.12.24", "2026/12/24")
const int endDateTextId = 2409;
// 繰り返し
const int repeatKindId = 2410;  // なし, 毎日, 毎週, 毎月（日付）, 毎月（曜日）, 毎年 [, 独自の規則]
const int intervalId = 2411;
const int intervalSpinId = 2412;
const int firstWeekdayId = 2420;  // 2420 Sunday ... 2426 Saturday
const int monthDayId = 2430;      // 1日 ... 31日, 末日
const int weekOfMonthId = 2431;   // 第1 ... 第4, 最終
const int weekdayOfMonthId = 2432;
const int yearMonthId = 2433;  // 1月 ... 12月
const int yearDayId = 2434;    // 1日 ... 31日, 末日
const int endNeverId = 2440;
const int endOnDateId = 2441;
const int untilDateId = 2442;
const int endAfterId = 2443;
const int countId = 2444;
const int countSpinId = 2445;
// 分類
const int categoryListId = 2450;
const int newCategoryId = 2451;
const int addCategoryId = 2452;
// メモ
const int notesId = 2460;
