// The FTP engine's test fixtures (the real pyftpdlib server, the recording
// report window) serve the site generation's upload tests as well.
#include "ftpengine/FtpTestSupport.cpp"
