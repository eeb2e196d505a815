#include "text/frame_cut.h"

#include "protocol/markup.h"
#include "text/gbk.h"

namespace text {

namespace {

bool insideACharacter(QStringView text, qsizetype cut)
{
    if (cut <= 0 || cut >= text.size())
        return false;
    const QChar before = text[cut - 1];
    const QChar after = text[cut];
    return (before.isHighSurrogate() && after.isLowSurrogate()) || (before == u'\r' && after == u'\n');
}

} // namespace

int nextFrameLength(QStringView rest, int maxTextBytes, int encodingMode)
{
    if (rest.isEmpty())
        return 0;
    int cut = trimLength(rest, maxTextBytes, encodingMode);
    if (insideACharacter(rest, cut) && cut > 1)
        --cut;
    // Only a cut inside the frame's first tag or name stays: nowhere else could it go.
    cut = int(markup::keepMarkupWhole(rest, cut));
    return std::max(cut, 1);
}

} // namespace text
