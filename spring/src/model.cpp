// model.cpp - the physics of the ball on the damped spring: the constants, the value
// types, the integration step and the commands that change mass and damping.
//
// All arithmetic is double precision, evaluated in the order written; nothing is
// checked, so values that leave the normal range simply propagate.
//
// SPDX-License-Identifier: Zlib
#include "spring.hpp"

#include "graphics.hpp"  // genv::primary_screen_size

const double g = 9.81;
const double D = 0.1;
// Integer division first, then the conversion: l is always a whole number.
// primary_screen_size is safe whatever order the static initialisers run in.
const double l = genv::primary_screen_size().height / 3;

Coord::Coord(double x, double y) : x(x), y(y) {}

Ball::Ball(double x, double y, double r, Color c)
    : x(x), y(y), r(r), vx(0), vy(0), ax(0), ay(0), m(1), csillap(0), c(c)
{}

void Ball::accelerate()
{
    const double dl = y - l;  // stretch beyond the rest length: the spring runs from row 0 to y
    const double p = (-D) * dl;
    const double q = p / m;
    const double s = q + g;
    const double t = csillap * vy;  // the damping term is not divided by the mass
    ay = s - t;
}

void Ball::moving(Wave& wave)
{
    accelerate();
    vx = vx + ax;
    vy = vy + ay;
    x = x + vx;
    y = y + vy;
    wave.push_back(Coord(x, y));
}

void Ball::m_plus() { m = m + m; }

void Ball::m_minus() { m = m * 0.5; }

void Ball::csillap_p() { csillap = csillap + 0.01; }

void Ball::csillap_m() { csillap = csillap - 0.01; }
