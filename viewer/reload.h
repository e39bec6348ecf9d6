// The reload command: the sheet read again from its file, so that an
// artist sees an edit made in a paint program at once.
#pragma once

// Loads picture_name again and rebuilds the sheet and thumbnail in the
// file's palette; the tile view keeps the old tile until the next tile key.
// A file that cannot be loaded leaves the sheet that is shown, and the
// session goes on; the button flashes all the same.
void reload_picture();
