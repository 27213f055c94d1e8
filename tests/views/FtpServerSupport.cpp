// The FTP engine's test fixtures (the scripted fake server, the real
// pyftpdlib server) serve the deploy pages' upload tests as well.
#include "ftpengine/FtpTestSupport.cpp"
