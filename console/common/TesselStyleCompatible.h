#pragma once
// Keeps the house style to our own windows. Our style layer restyles windows one by one through
// subclassing (the forms registry), never through a system-wide window hook, so there is no hook
// to remove: this makes sure the style layer is started and stays the only one in force.
namespace TesselStyleCompatible {
void StyleEngineSysHookDelete();
}
