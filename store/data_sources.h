// Opening and closing everything the month needs, in the order start-up and
// shutdown use: the PIM volume, the category list with its colours, the
// appointment store.
#pragma once

// The data folder with the category database: 0, or 4 when it can be
// neither created nor opened.
int mountPimVolume();
int unmountPimVolume();

// 0, or the number of the message for the first step that failed; what was
// opened before it stays open.
int openDataSources(void* ownerWindow);

// Unmounts the volume, frees the category list, closes the store, clears the
// day cells and frees the month's appointments, in that order.
void closeDataSources();
