// The reload command: the sheet read again from its file, so that an
// artist sees an edit made in a paint program at once.
#pragma once

// Loads picture_name again and rebuilds the sheet and thumbnail in the
// file's palette; the tile view keeps the old tile until the next tile key.
// Ends the program when the file cannot be loaded.
void reload_picture();
