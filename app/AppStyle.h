#pragma once
// The program's visual style: a Fusion base in dark red with white tab texts, the interface font
// (Tahoma 13 px bold; on Linux its stand-in) and the tab drawing with count badges; the stand-ins
// for the Windows fonts the windows name, and Qt's Turkish texts for its standard dialogs.

class QApplication;
class QFont;

void applyVisualStyle(QApplication& app);
// Arial and Tahoma, named by the windows, are drawn with Liberation Sans (metric-compatible with
// Arial, and much closer to Tahoma than DejaVu Sans) where they are not installed.
void installFontStandIns();
// Loads Qt's Turkish translations (standard dialogs and buttons) into the application; false
// when they are not installed.
bool loadTurkishTranslations(QApplication& app);
// A font of the given family list at a pixel size.
QFont pixelFont(const char* family, int pixels, bool bold);
