#include "Dialwise/Dwis_PluginInstance.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST (DialwiseState, AStateSavedRightAfterTheHostSetsEngageCarriesTheNewValue)
{
    for (const auto hostValue : { 0.0f, 1.0f })
    {
        Dwis_PluginInstance first;
        first.getParameters()[0]->setValue (1.0f - hostValue);
        ASSERT_TRUE (qs::test::pumpMessagesUntil ([&]
        {
            return first.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex) == 1.0f - hostValue;
        }));

        // The host writes the parameter and saves at once, before the message thread ran.
        first.getParameters()[0]->setValue (hostValue);
        juce::MemoryBlock state;
        first.getStateInformation (state);

        Dwis_PluginInstance second;
        second.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        qs::test::pumpPendingMessages();

        EXPECT_EQ (second.getDwisParamsManager().getAutomatableValue (Dwis_ParamsManager::engageIndex), hostValue);
        EXPECT_EQ (second.getParameters()[0]->getValue(), hostValue);
    }
}
