// Decides how the unit of an answer is shown: after simplification into base types, it
// searches every type fraction the factorings reach (length³ as volume, length per time as
// velocity), weighs each against the units the expression preferred or required, and builds
// the best one that the available units can express.
//
// A factorizer holds an accumulator, so one evaluation uses it at a time. Every function
// accepts a null factorizer and then answers null, empty or the lowest weight.
#ifndef NUMBERA_FOUNDATION_NBF_UNIT_FRACTION_FACTORIZER_H
#define NUMBERA_FOUNDATION_NBF_UNIT_FRACTION_FACTORIZER_H

#include <cstdint>
#include <vector>

#include "NBFEvalMetadata.h"
#include "NBFUnitFraction.h"
#include "NBFUnitFractionFromTypeFraction.h"
#include "NBFUnitTypeFactorings.h"
#include "NBFUnitTypeFraction.h"

struct NBFUnitFractionFactorizer;
typedef NBFUnitFractionFactorizer* NBFUnitFractionFactorizerRef;

// With the current factorings (NBF::UnitTypeFactorings::instance()).
NBFUnitFractionFactorizerRef NBFUnitFractionFactorizerCreate(NBFUnitCollectionRef collection);
// Retains the collection and the factorings; null factorings mean the current ones.
NBFUnitFractionFactorizerRef NBFUnitFractionFactorizerCreate(NBFUnitCollectionRef collection,
                                                             NBF::UnitTypeFactorings* factorings);
NBFUnitFractionFactorizerRef NBFUnitFractionFactorizerRetain(
    NBFUnitFractionFactorizerRef factorizer);
void NBFUnitFractionFactorizerRelease(NBFUnitFractionFactorizerRef factorizer);

// Every type fraction reachable from the start through the factorings, in breadth-first order,
// the start itself left out. The search stops after 4096 fractions, which only answers with
// powers around 10 of several types reach.
std::vector<NBF::UnitTypeFraction> NBFUnitFractionFactorizerFindAllFactorizations(
    NBFUnitFractionFactorizerRef factorizer, const NBF::UnitTypeFraction& typeFraction);

// The weight of presenting a value in the type fraction: required types count most, preferred
// ones little, frequencies in a denominator are shunned, trivial factorings are favoured. A
// scalar type fraction weighs the lowest 32-bit integer.
int32_t NBFUnitFractionFactorizerScoreFactorization(NBFUnitFractionFactorizerRef factorizer,
                                                    const NBF::UnitTypeFraction& typeFraction,
                                                    const NBFEvalUnitsMap& preferredUnits,
                                                    const NBFEvalUnitsMap& requiredUnits);

// A new fraction (the caller releases it) for the best-weighted candidate that the units can
// express: the fraction's factorizations, the fraction's own types, the evaluated fraction's
// types. Units come from the required map, else the preferred map, else the evaluated
// fraction, else the collection's base units; the result denotes the evaluated fraction's
// quantity (the difference is its extra multiplier). Null when no candidate can be built.
NBFUnitFractionRef NBFUnitFractionFactorizerUndecompose(NBFUnitFractionFactorizerRef factorizer,
                                                        NBFUnitFractionRef fraction,
                                                        const NBFEvalUnitsMap& preferredUnits,
                                                        const NBFEvalUnitsMap& requiredUnits,
                                                        NBFUnitFractionRef evaluatedFraction);
// One electrical quantity is shown in its own unit, as engineers read it: an evaluated
// fraction that the standard table's relations take to one voltage, one current or one
// resistance (kW / V is a current, V^2 / kW a resistance, A · ohm a voltage), or that is one of
// them in the factorings' base types (a sum is in its second operand's simplified unit), gives
// a new fraction of that one unit (the caller releases it): the unit the metadata requires for
// the type, else the one it prefers, else the evaluated fraction's, else the base unit,
// denoting the evaluated fraction's quantity. Null for any other fraction and when the
// metadata requires units of other types.
NBFUnitFractionRef NBFUnitFractionFactorizerCreateElectricalUnitFraction(
    NBFUnitFractionFactorizerRef factorizer, NBFUnitFractionRef evaluatedFraction,
    NBFEvalMetadataRef metadata);

// The fraction is its own evaluated fraction (as it is for a null evaluated fraction above).
NBFUnitFractionRef NBFUnitFractionFactorizerUndecompose(NBFUnitFractionFactorizerRef factorizer,
                                                        NBFUnitFractionRef fraction,
                                                        const NBFEvalUnitsMap& preferredUnits,
                                                        const NBFEvalUnitsMap& requiredUnits);

// A product of two units that the catalogue names as one unit, written as their names written
// together (kW h is the kWh, watt hour the watt hour): a new fraction of that unit, of the same
// quantity and scale (the caller releases it), with the format of the name that matched through
// `format`. The units' symbols are tried first, their names first when `namesFirst`. Null for
// any other fraction.
NBFUnitFractionRef NBFUnitFractionFactorizerCreateNamedProductFraction(
    NBFUnitFractionFactorizerRef factorizer, NBFUnitFractionRef fraction, bool namesFirst,
    NBFUnitFormatType* format);

// Whether the fraction's units cancel one another: taken apart as the standard table takes
// quantities apart (energy into power and time, power into volts and amperes, volume into
// lengths, never into masses), a base type is in the kind of a unit above the line and, with
// the same sign, in the kind of one below it (kWh / kW, m^3 h / L, EUR kW / kWh, J / N); units
// that only multiply (N m) never cancel, nor do a rate and a quantity that shares no kind with
// it (kWh / km, kWh / (km/h)).
bool NBFUnitFractionFactorizerUnitsCancel(NBFUnitFractionFactorizerRef factorizer,
                                          NBFUnitFractionRef fraction);

// An evaluated fraction whose units of one kind meet above and below the line, shown in what
// they leave (a new fraction the caller releases, denoting the evaluated fraction's quantity),
// or null when none meet or what is left is no quantity of its own:
// - A unit whose name is two units' names written together counts as their product (the kWh as
//   kW h), and units of one type that then meet cancel: kWh / h is kW, h / kWh per kW.
// - Units of kinds that cancel (above) leave base types (kWh / kW a time, kWh / V a charge,
//   m^3 / (L/h) a time, J / N a length); only a quantity with each base type in it once is
//   shown so (L / km, an area, keeps its shape). Each type takes the unit the
//   metadata requires for it, else the one it prefers, else a unit named in one of the
//   fraction's units (the hour of the kWh), else the fraction's own, else the base unit.
// What is left is then shown as the factorizer weighs it (per volt ampere is per watt), but
// never again in the kinds that cancelled.
NBFUnitFractionRef NBFUnitFractionFactorizerCreateReducedFraction(
    NBFUnitFractionFactorizerRef factorizer, NBFUnitFractionRef evaluatedFraction,
    NBFEvalMetadataRef metadata);

#endif
