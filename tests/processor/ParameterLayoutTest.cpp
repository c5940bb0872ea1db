#include <gtest/gtest.h>

#include "processor/TarnwellAudioProcessor.h"

TEST (ParameterLayout, HasAllParameters)
{
    TarnwellAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 395);
}
