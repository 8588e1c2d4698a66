#pragma once
// fst-dev declares the whole VST 2 ABI in one header; both SDK header names lead to it through
// the sized shim types.
#include "aeffectx.h"
