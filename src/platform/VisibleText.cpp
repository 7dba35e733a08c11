/*
 * Copies the text and swaps each control, line-separator or paragraph-separator character for a
 * visible sign, leaving every other character in place.
 */
#include "platform/VisibleText.h"

namespace plova {

namespace {

constexpr char16_t kControlPictures = 0x2400; // "␀" for NUL, then one per C0 control
constexpr char16_t kDeletePicture = 0x2421;   // "␡"

bool isHidden(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
           || c.category() == QChar::Separator_Paragraph;
}

} // namespace

QString visibleText(const QString &text)
{
    QString visible = text;
    for (QChar &c : visible) {
        if (!isHidden(c))
            continue;
        // Other_Control covers C0, DEL and C1; a C0 code is added to the picture base, so a tab
        // (0x09) becomes U+2409, while C1 controls and both separators become the replacement
        // character.
        if (c.unicode() < 0x20)
            c = QChar(char16_t(kControlPictures + c.unicode()));
        else if (c.unicode() == 0x7f)
            c = QChar(kDeletePicture);
        else
            c = QChar::ReplacementCharacter;
    }
    return visible;
}

} // namespace plova
