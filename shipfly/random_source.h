#pragma once

#include <cstdint>

#include "platform/pc.h"

// One pseudo-random sequence for the whole run, seeded once from the time of day.
void seedRandomSource(const pc::DosTime& time);

// The next value of the sequence, every value from 0 to 255 equally likely.
std::uint8_t nextRandomColour();
