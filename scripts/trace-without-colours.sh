#!/bin/sh
# Prints a soldier trace (phalanx-sim play N --bot --trace FILE) without the soldiers' body-colour
# entries (the names of their cloth and body materials), so two traces of a change that only
# recolours soldiers compare equal exactly when every other entry of every frame is equal:
#   cmp <(scripts/trace-without-colours.sh before.txt) <(scripts/trace-without-colours.sh after.txt)
sed -E 's/ (FlockBase\.(shield|arrow|sword)Cloth|SkinnedMeshRenderer\.material)="[^"]*"//g' "$1" |
  grep -Ev '^[0-9]+ #[0-9]+$'
