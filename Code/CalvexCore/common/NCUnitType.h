// Unit types and the name types of unit names, numbered as in the foundation where the
// foundation knows them.
#ifndef NUMBERA_CORE_NC_UNIT_TYPE_H
#define NUMBERA_CORE_NC_UNIT_TYPE_H

#include <cstdint>

#include "NBFUnitType.h"

// One type with the foundation's: the core names the same numbers, and adds one type of its
// own past the foundation's last.
typedef NBFUnitType NCUnitType;
enum : NCUnitType {
    NCUnitTypeNone = NBFUnitTypeNone,    // a plain number
    NCUnitTypeMixed = NBFUnitTypeMixed,  // units that form no single type
    NCUnitTypeLength = NBFUnitTypeLength,
    NCUnitTypeMass = NBFUnitTypeMass,
    NCUnitTypeCurrency = NBFUnitTypeMoney,
    NCUnitTypeTime = NBFUnitTypeTime,
    NCUnitTypeTemperature = NBFUnitTypeTemperature,
    NCUnitTypeComputerStorage = NBFUnitTypeComputerStorage,
    NCUnitTypeForce = NBFUnitTypeForce,
    NCUnitTypeEnergy = NBFUnitTypeEnergy,
    NCUnitTypePower = NBFUnitTypePower,
    NCUnitTypePressure = NBFUnitTypePressure,
    NCUnitTypeFrequency = NBFUnitTypeFrequency,
    NCUnitTypeElectricPotential = NBFUnitTypeVoltage,
    NCUnitTypeElectricCurrent = NBFUnitTypeCurrent,
    NCUnitTypeElectricResistance = NBFUnitTypeResistance,
    NCUnitTypeSpeed = NBFUnitTypeVelocity,
    NCUnitTypeAcceleration = NBFUnitTypeAcceleration,
    NCUnitTypeArea = NBFUnitTypeArea,
    NCUnitTypeVolume = NBFUnitTypeVolume,
    NCUnitTypeComputerThroughput = NBFUnitTypeComputerThroughput,
    NCUnitTypeFuelConsumption = NBFUnitTypeCount,  // 21: has no foundation type
};

typedef int64_t NCUnitNameType;
enum : NCUnitNameType {
    NCUnitNameTypeSingular = 1,
    NCUnitNameTypePlural = 2,
    NCUnitNameTypeVeryShort = 3,
    NCUnitNameTypeSymbol = 4,
};

#endif
