// Every view the browsing shell can show, in one place. A view that is not
// built yet stands here as a placeholder; when it lands, its line becomes the
// import of the real component, e.g.
//   import Sheet from '../sheet/Sheet.vue'

import { placeholder } from './placeholder.js'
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

const Sheet = placeholder('Sheet') // ../sheet/Sheet.vue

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

export { AudioPanel, InventoryPanel, SettingsPanel, Sheet, VideoWindow, tableComponents }
