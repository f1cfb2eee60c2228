/*
 * Gives the quoted includes of app/Window.h a file to resolve to.
 */
#pragma once
class Window {};
