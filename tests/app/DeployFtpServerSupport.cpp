// The FTP engine's test fixtures (the real pyftpdlib server, the recording
// report window) serve the deployment wizard's window tests as well.
#include "ftpengine/FtpTestSupport.cpp"
