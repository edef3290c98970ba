/*
 * Out-of-line destructor for the controller-life base class.
 */
#include "NBControllerLife.h"

NBControllerLife::~NBControllerLife() = default;
