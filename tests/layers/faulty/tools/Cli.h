/*
 * Must exist, or the check skips Preview.cpp's include as not the project's.
 */
#pragma once
class Cli {};
