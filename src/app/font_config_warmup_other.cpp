// Where fonts are not configured by fontconfig (Windows), there is nothing to read ahead.

#include "app/font_config_warmup.h"

namespace app {

FontConfigWarmup::FontConfigWarmup() = default;

FontConfigWarmup::~FontConfigWarmup()
{
    finish();
}

void FontConfigWarmup::finish()
{
    if (m_reader.joinable())
        m_reader.join();
}

} // namespace app
