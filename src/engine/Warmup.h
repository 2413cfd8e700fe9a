#pragma once
// Work a window's first frame needs that can start before the window is there: a runner calls
// these before opening it, and the first frame finds the work done (or waits for the rest).

namespace eng {

/// Starts the system's font configuration loading on a background thread (the first text label
/// then finds it loaded). Later calls do nothing.
void warmUpFontLookup();
/// Starts drawing (or loading from the disk cache) the art marked to be drawn first, at the art
/// scale of a screen `screenHeight` pixels high, on a background thread; the first frame waits
/// for it and draws it again only when its screen turned out to want another scale.
void prefetchFirstArt(int screenHeight);
/// Takes the screen to be `widthPx` x `heightPx` pixels and draws the texts of the labels now
/// shown, fitted to their boxes at that size, on a background thread (drawTextsAside): the fonts
/// are opened and the first frame finds its texts in the cache. Call finishTextsAside before the
/// scene or the screen size changes again.
void warmUpLabels(int widthPx, int heightPx);

}  // namespace eng
