// Every view the browsing shell can show, in one place.

import ComicTable from '../devtables/ComicTable.vue'
import MyFlip from '../devtables/MyFlip.vue'
import MyLens from '../devtables/MyLens.vue'
import MyList from '../devtables/MyList.vue'
import MySpace from '../devtables/MySpace.vue'
import DiamondTable from '../table/DiamondTable.vue'
import PreviewTable from '../table/PreviewTable.vue'
import SettingsPanel from '../settings/SettingsPanel.vue'
import AudioPanel from '../audio/AudioPanel.vue'
import InventoryPanel from '../inventory/InventoryPanel.vue'
import VideoWindow from '../video/VideoWindow.vue'
import Sheet from '../sheet/Sheet.vue'

// The table list: the name in view.table and the component it shows.
const tableComponents = {
  Diamond: DiamondTable,
  Comic: ComicTable,
  Preview: PreviewTable,
  Flip: MyFlip,
  Lens: MyLens,
  List: MyList,
  Space: MySpace,
}

// The developer tables listen to the window themselves, so each is made when
// the Table view shows it and discarded when another view shows; the light
// table and the preview stay mounted, hidden, to keep their pictures.
const developerTables = ['Comic', 'Flip', 'Lens', 'List', 'Space']

// Whether the table is mounted while `view` is on screen.
const tableMounted = (view, table) => view === 'Table' || !developerTables.includes(table)

export { AudioPanel, InventoryPanel, SettingsPanel, Sheet, VideoWindow, tableComponents, tableMounted }
