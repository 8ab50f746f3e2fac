#pragma once
// What the analysers' live windows share: the panes the user chose outlive
// the window.
#include "analysers_vk/VKPaneLayout.h"
#include "platform/Settings.h"

#include <QString>

#include <gtest/gtest.h>

// Turns the alarms pane off in `view` (a live window that has shown data
// with the default panes), closes it, and checks that the instrument's key
// holds the panes and the divider and that the window opened again shows
// them. `open` opens the window, `close` closes one.
template <class View, class Open, class Close>
void ExpectTheAlarmsPaneStaysOffWhenOpenedAgain(View* view, const QString& instrument, Open open, Close close)
{
    view->TogglePane(analysers_vk::CVKPaneLayout::kAlarmsBit);
    EXPECT_EQ(view->PaneMask(), 3);
    EXPECT_EQ(view->RatioY(), 544);
    close(view);

    platform::Settings settings;
    const platform::SettingsSection section({QStringLiteral("pristroje"), instrument});
    EXPECT_EQ(settings.GetProfileInt(section, QStringLiteral("isAlarm"), -5), 0);
    EXPECT_EQ(settings.GetProfileInt(section, QStringLiteral("isGraf"), -5), 1);
    EXPECT_EQ(settings.GetProfileInt(section, QStringLiteral("prickaY"), -5), 544);

    View* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PaneMask(), 3);
    close(again);
}
