/*
 * Creates the registry on first use and loads the settings in its constructor, so waitTime() has a
 * value from the start.
 */
#include "actor/AppContext.h"

#include "actor/SettingsFile.h"

#include <QObject>

namespace {
constexpr const char *waitTimeKey = "ActorConfig/WaitTime";
}

AppContext *AppContext::instance()
{
    // Deliberately leaked: components read it until the process exits.
    static AppContext *context = new AppContext;
    return context;
}

AppContext::AppContext() : settingsBag(new QObject)
{
    loadSettings();
}

void AppContext::loadSettings()
{
    SettingsFile settings;
    // The 3 stands in only for a missing key; text that is no number converts to 0.
    settingsBag->setProperty(waitTimeKey, settings.value(waitTimeKey, 3).toInt());
}

QVariant AppContext::waitTime() const
{
    return settingsBag->property(waitTimeKey);
}
