// Prints the library's route table: conversion_routes > tests/conversion/routes.txt renews the
// golden copy that the route table test compares.
#include <cstdio>

#include "conversion/routetable.h"

int main() {
    std::fputs(routes::RouteTable().c_str(), stdout);
    return 0;
}
