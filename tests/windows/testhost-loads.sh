#!/usr/bin/env bash
# The Windows test host loads a VST3 bundle under Wine as a host does, finds its three classes and
# creates an instance with six parameters.
#   testhost-loads.sh <kestrova-testhost.exe> <bundle's path on this machine>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
description="$("$here/../../cmake/wine64.sh" "$1" "Z:$2" | tr -d '\r')"

if [ "$(grep -c '^class ' <<< "$description")" -ne 3 ] || ! grep -q '^instance: Kestrova, 2 in, 2 out$' <<< "$description" \
    || [ "$(grep -c '^  parameter ' <<< "$description")" -lt 6 ]; then
    echo "the bundle at $2 did not load as Kestrova:"
    echo "$description"
    exit 1
fi
echo "loaded $2: 3 classes, an instance with $(grep -c '^  parameter ' <<< "$description") parameters"
