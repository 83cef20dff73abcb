#!/bin/sh
echo "Hello from $(dirname "$0")/.. - installed by Hello Setup."
