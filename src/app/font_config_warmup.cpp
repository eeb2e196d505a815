#include "app/font_config_warmup.h"

#include <fontconfig/fontconfig.h>

namespace app {

// FcInit keeps the configuration it loads as fontconfig's current one; the call Qt makes when it
// fills its font list then finds it loaded. Should the reading fail, Qt's own call tries again
// and reports the failure itself: the warm-up only saves time, it never decides anything.
FontConfigWarmup::FontConfigWarmup() : m_reader([] { FcInit(); }) {}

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
