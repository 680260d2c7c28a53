# Windows: the installer and the zip of the VST3 bundle (tools/ci/windows.sh package).
